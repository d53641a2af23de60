// expect-error: index_from_zero.mod:8:21: Index [-1] for 'e' is out of declared domain (-1 not in [0..3])
// An array over 0..3 read at i - 1 for i = 0: e[-1], which is no element of it.
int e[0..3] = [1, 2, 3, 4];
dvar float+ x[0..3];

minimize sum(i in 0..3) x[i];
subject to {
  forall(i in 0..3) x[i] >= e[i-1];
}
