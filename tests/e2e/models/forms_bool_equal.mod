// expect: status=OPTIMAL objective=5
// derivation: enumeration of every integer point (oracles/enumerated_forms.py)
// 0/1 variables equal to each other, to comparisons (either side) and to a 0/1 integer.
dvar boolean b;
dvar boolean c;
dvar boolean d;
dvar int k in 0..1;
dvar int x in 0..5;
dvar int y in 0..5;

maximize 2 * b - c + 3 * d + x - y - 2 * k;

subject to {
  b == c;
  b == (x <= 3);
  (y >= 2) == d;
  k == (x + y >= 6);
}
