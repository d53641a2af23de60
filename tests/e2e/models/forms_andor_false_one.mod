// expect: status=OPTIMAL objective=8
// derivation: enumeration of every integer point (oracles/enumerated_forms.py)
// And/or of comparisons compared with false, 0 and the number 1: none may be dropped.
dvar int x in 0..5;
dvar int y in 0..5;
dvar int u in 0..5;
dvar int v in 0..5;
dvar int s in 0..5;
dvar int t in 0..5;

maximize x + y - u - v + s + t;

subject to {
  (x <= 3 || y >= 2) == false;
  (u <= 1 && v >= 3) == 0;
  (s <= 2 || t <= 1) == 1;
  u + v >= 5;
}
