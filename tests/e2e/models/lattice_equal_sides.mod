// expect: status=OPTIMAL objective=1
// derivation: enumeration of every integer point (oracles/enumerated_lattice.py)
// n == k makes the difference 0, one step of 0.31623 below the threshold of the antecedent: the
// antecedent is false there, so y may be 1.
dvar int n in 0..1000000;
dvar int k in 0..1000000;
dvar int y in 0..1;

maximize y;

subject to {
  n == k;
  (0.31623 * n - 0.31623 * k >= 0.31623) => y <= 0;
}
