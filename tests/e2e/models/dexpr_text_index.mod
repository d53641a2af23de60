// expect: status=OPTIMAL objective=9
// derivation: restatement in PuLP, solved by CBC (oracles/restated_b.py)
// Dexprs indexed by a set of texts, by a range and by both, read in the objective with a literal
// index and in forall rows and a filtered forall over two iterators (t - 1, t + 1 as indices).
{string} S = {"a", "b", "c"};
float cost[S] = [2, 1.5, 3];
int n = 3;
range T = 1..n;
dvar int x[S][T] in 0..2;
dexpr float spend[s in S] = sum(t in T) cost[s] * x[s][t];
dexpr int used[t in T] = sum(s in S) x[s][t];
dexpr float both[s in S][t in T] = cost[s] * x[s][t] - used[t];
maximize sum(t in T) t * used[t] - sum(s in S) spend[s] / 2 + both["c"][2];
subject to {
  forall(t in T : t > 1) step: used[t] <= used[t - 1] + 1;
  forall(t in T) cap: used[t] <= 3;
  forall(s in S) budget: spend[s] <= 6;
  forall(s in S, t in T : t < n && s != "b") mono: x[s][t] >= x[s][t + 1] - 1;
  total: sum(s in S) spend[s] == 12;
}
