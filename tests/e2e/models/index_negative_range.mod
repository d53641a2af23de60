// expect-error: index_negative_range.mod:8:22: Index [-3] for 'd' is out of declared domain (-3 not in [-2..2])
// An array over -2..2 read at i - 1 for i = -2: d[-3].
float d[-2..2] = [1, 2, 3, 4, 5];
dvar float+ x[-2..2];

minimize sum(i in -2..2) x[i];
subject to {
  forall(i in -2..2) x[i] >= d[i-1];
}
