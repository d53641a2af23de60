// expect: status=OPTIMAL objective=6
// derivation: enumeration of every integer point (oracles/enumerated_lattice.py)
// Conditions counted in the objective: every q[k] <= 1 earns 1, q[1] + q[2] >= 3 costs 3.
range K = 1..3;
dvar int q[K] in 0..3;

maximize sum(k in K) (q[k] <= 1) + sum(k in K) q[k] - 3 * (q[1] + q[2] >= 3);

subject to {
  sum(k in K) q[k] <= 4;
}
