// expect: status=OPTIMAL objective=140
// expect-solution: v_1_2=10 v_1_1=20 v_2_2=30 v_2_1=40
// derivation: restatement in PuLP, solved by CBC (oracles/restated_c.py)
// Two-dimensional data over a range and an int set given as positional rows of keyed arrays: each
// row's keys are the set's elements, whatever their order.
{int} K = {2, 1};
float a[1..2][K] = ...;

dvar float+ v[1..2][K];

maximize sum(r in 1..2, k in K) k * v[r][k];

subject to {
  forall(r in 1..2, k in K) cap: v[r][k] <= a[r][k];
}
