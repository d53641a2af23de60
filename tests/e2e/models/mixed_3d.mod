// expect: status=OPTIMAL objective=7370
// expect-solution: v_1_x=1131 v_1_y=2212 v_2_x=1473 v_2_y=2554
// derivation: restatement in PuLP, solved by CBC (oracles/restated_c.py)
// Arrays of two and three dimensions over ranges, string sets and an int set, each given in the
// data file with keyed and positional levels mixed (keys in another order than the elements).
range R = 1..2;
{string} B = {"x", "y"};
{int} K = {4, 6};
float a[R][B] = ...;
float b[B][R][K] = ...;
int g[1..2][0..1] = ...;
float h[K][B] = ...;

dvar float+ v[R][B];

maximize sum(r in R, s in B) v[r][s];

subject to {
  forall(r in R, s in B)
    cap: v[r][s] <= a[r][s] + sum(k in K) b[s][r][k] + g[r][r - 1] + h[6][s];
}
