// expect: status=INFEASIBLE
// derivation: enumeration of every integer point (oracles/enumerated_forms.py)
// A count over a sum that its filter leaves empty is 0, so it cannot reach 1.
range R = 1..3;
dvar int x[R] in 0..2;

minimize sum(i in R) x[i];

subject to {
  sum(i in R : i > 3) (x[i] >= 1) >= 1;
}
