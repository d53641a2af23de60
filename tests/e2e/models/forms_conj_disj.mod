// expect: status=OPTIMAL objective=18
// derivation: enumeration of every integer point (oracles/enumerated_forms.py)
// A disjunction of three comparisons (one an equality) and a conjunction, compared with true and
// standing alone.
dvar int x in 0..6;
dvar int y in 0..6;
dvar int z in 0..6;
dvar int u in 0..6;
dvar int v in 0..6;

maximize x + y + z + u - v;

subject to {
  (x <= 1 || y >= 5 || z == 3) == true;
  x + y + z >= 9;
  y + z <= 7;
  (u >= 2 && v <= u - 2) == true;
  u + 2 * v <= 10;
  (x == 6 || z <= 2) && u <= 5;
}
