// expect-error: index_last_period.mod:10:21: Index [4] for 'stock' is out of declared domain (4 not in [1..3])
// stock[t+1] in the last period, t = 3, names stock[4]; the variable has periods 1..3.
int T = 3;
float d[1..T] = [1, 2, 3];
dvar float+ stock[1..T];
dvar float+ make[1..T];

minimize sum(t in 1..T) (make[t] + stock[t]);
subject to {
  forall(t in 1..T) stock[t+1] == stock[t] + make[t] - d[t];
}
