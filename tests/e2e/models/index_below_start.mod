// expect-error: index_below_start.mod:9:21: Index [0] for 'd' is out of declared domain (0 not in [1..4])
// d is declared over 1..4: at t = 1, d[t-1] reads d[0], which the model does not have. Held as a
// list, d[0] would be read from the other end of it (d[4] = 9); it is refused instead.
float d[1..4] = ...;
dvar float+ make[1..4];

minimize sum(t in 1..4) make[t];
subject to {
  forall(t in 1..4) make[t] >= d[t-1];
}
