// expect: status=OPTIMAL objective=2
// derivation: enumeration of every integer point (oracles/enumerated_forms.py)
// "!=" between 0/1 variables and between a 0/1 variable and a number.
dvar boolean p;
dvar boolean q;
dvar boolean r;
dvar boolean s;
dvar boolean t;

maximize 3 * p + 2 * q - r + 4 * s - 2 * t;

subject to {
  p != q;
  r != 0;
  1 != s;
  t != 1.0;
  q != 2;
}
