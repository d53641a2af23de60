// expect: status=UNBOUNDED
// derivation: restatement in PuLP, solved by CBC (oracles/restated_c.py)
// A continuous model whose objective grows without limit along x = 2y + 4.
dvar float+ x;
dvar float y;

maximize x - y;

subject to {
  x - 2 * y <= 4;
}
