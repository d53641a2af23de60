// expect: status=OPTIMAL objective=14.5
// expect-solution: x[(2.0, 'a')]=0 x[(1.5, 'b')]=3 x[(4.0, 'c')]=2 y[(2.0, 'a')]=2 y[(1.5, 'b')]=0 u_1_(2.0, 'a')=0 u_2_(4.0, 'c')=0 u_2_(2.0, 'a')=1
// derivation: restatement in PuLP, solved by CBC (oracles/restated_c.py)
// A set of tuples with a float field holding whole numbers (2.0, 4.0, from the data file) indexes
// variables in one and two dimensions; tuples written in the model with 2.0 or 2 reach the
// same columns.
tuple T { float w; string s; }
{T} Ts = ...;

dvar int x[Ts] in 0..3;
dvar int y[Ts] in 0..2;
dvar int u[1..2][Ts] in 0..1;

maximize sum(t in Ts) t.w * x[t] - sum(t in Ts) y[t] + sum(i in 1..2, t in Ts) u[i][t];

subject to {
  x[<2.0, "a">] <= 1;
  x[<4, "c">] + x[<2, "a">] <= 2;
  y[<2, "a">] >= 2;
  u[1][<2, "a">] + u[2][<4.0, "c">] == 0;
}
