// expect: status=OPTIMAL objective=6
// derivation: enumeration of every integer point (oracles/enumerated_forms.py)
// And/or of 0/1 literals compared with true and false.
dvar boolean p;
dvar boolean q;
dvar boolean r;
dvar boolean s;
dvar boolean t;
dvar boolean u;
dvar boolean v;
dvar boolean w;

maximize p + 2 * q + r + s - t + 3 * u + 2 * v + w;

subject to {
  (p == 1 && q == 0) == true;
  (r == 1 && s == 0) == false;
  (t == 0 || u == 1) == true;
  (v == 1 || w == 1) == false;
}
