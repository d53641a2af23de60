// expect: status=OPTIMAL objective=8
// derivation: enumeration of every integer point (oracles/enumerated_forms.py)
// 0/1 variables equal to a threshold over a sum of 0/1 variables and numbers: a threshold met
// or missed by the constants alone, a fractional one, and a repeated term.
dvar boolean p;
dvar boolean q;
dvar boolean r;
dvar boolean a;
dvar boolean b;
dvar boolean c;
dvar boolean d;
dvar boolean e;

maximize 3 * a - 2 * p - q - r + 2 * b - 2 * c + 3 * d + 2 * e;

subject to {
  a == (p + q + r >= 2);
  b == (p + q + 1 >= 1);
  c == (p + q >= 3);
  d == (q + r >= 0.5);
  e == (r + r >= 2);
}
