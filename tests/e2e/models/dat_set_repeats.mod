// expect: status=OPTIMAL objective=3.75
// expect-solution: y=1.75 z=2
// derivation: restatement in PuLP, solved by CBC (oracles/restated_a.py)
// A set given in the data file with a repeated element holds it once, as a set written in the
// model does: the sum over K is 3 + 1, and K has two elements.
{int} K = ...;
{string} S = ...;
int cnt = sum(k in K) 1;

dvar float+ y;
dvar float+ z;
dvar float+ u[S] in 0..1;

maximize y + z;

subject to {
  weights: sum(k in K) k * y <= 7;
  count: z <= cnt;
  names: sum(s in S) u[s] >= 0;
}
