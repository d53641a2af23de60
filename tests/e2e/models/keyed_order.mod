// expect: status=OPTIMAL objective=72
// expect-solution: x_p_x=1 x_p_y=2 x_p_w=3 x_q_x=10 x_q_y=30 x_q_w=20 z_5=1 z_1=1 z_3=0
// derivation: restatement in PuLP, solved by CBC (oracles/restated_b.py)
// Keyed arrays whose keys come in another order than the sets' elements: nested keyed rows over
// two string sets and a keyed array over an int set.
{string} A = ...;
{string} B = ...;
{int} K = ...;
float cap[A][B] = ...;
int val[K] = ...;

dvar float+ x[A][B];
dvar int z[K] in 0..1;

maximize sum(a in A, b in B) x[a][b] + sum(k in K) val[k] * z[k];

subject to {
  forall(a in A, b in B) cap_: x[a][b] <= cap[a][b];
}
