// expect: status=UNBOUNDED
// derivation: restatement in PuLP, solved by CBC (oracles/restated_c.py)
// An integer program whose objective grows without limit (x = y + 3, y as large as wanted).
dvar int x;
dvar int+ y;

maximize x + y;

subject to {
  x - y <= 3;
}
