// expect: status=OPTIMAL objective=4
// derivation: enumeration of every integer point (oracles/enumerated_forms.py)
// Comparisons compared with true and false, and negations compared with a truth value; in a
// forall the rewrite must hold for every index.
range R = 1..3;
dvar int a[R] in 0..3;
dvar int b[R] in 0..3;
dvar int x in 0..4;
dvar int y in 0..4;
dvar boolean p;
dvar boolean q;

minimize sum(i in R) (a[i] - b[i]) + x - y + 2 * p - 3 * q;

subject to {
  forall(i in R) (a[i] <= b[i]) == false;
  (x >= 2) == true;
  !(x == y) == true;
  !(p) == false;
  !(!(q)) == false;
  !(y >= 4) == true;
}
