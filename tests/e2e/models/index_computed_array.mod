// expect-error: index_computed_array.mod:9:5: Index [0] for 'g' is out of declared domain (0 not in [1..4])
// An array computed per index (g = [3, 5, 7, 9] over 1..4) read below its start at i = 1.
float g[i in 1..4] = 2 * i + 1;
dvar float+ x[1..4];

minimize sum(i in 1..4) x[i];
subject to {
  forall(i in 1..4)
    x[i] >= g[i-1];
}
