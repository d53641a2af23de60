// expect: status=OPTIMAL objective=13
// expect-solution: x_-3=1 x_-2=3 z_0.5=3 z_2.5=1 z_1=2
// derivation: restatement in PuLP, solved by CBC (oracles/restated_c.py)
// A range with negative bounds from the data file and positional arrays over it, a range whose
// bounds are computed from data, a set of reals as an index set, and filters on a string
// parameter (one always false).
range R = ...;
int n = ...;
range Q = n..n + 2;
float c[R] = ...;
float d[Q][R] = ...;
{float} L = {0.5, 2.5, 1};
float lv[L] = [3, 1, 2];
string mode = "fast";

dvar float+ x[R] in 0..5;
dvar float+ z[L];

maximize sum(r in R) c[r] * x[r] + sum(l in L) l * z[l];

subject to {
  forall(q in Q) row: sum(r in R) d[q][r] * x[r] <= q;
  forall(l in L : mode == "fast") fast: z[l] <= lv[l];
  forall(l in L : mode == "slow") slow: z[l] <= 0;
}
