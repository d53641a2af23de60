// expect-error: index_named_range.mod:10:18: Index [0] for 'd' is out of declared domain (0 not in [1..3])
// The same read below the start over a named range whose bounds come from the data: T = 1..3,
// so d[t-1] at t = 1 is d[0].
range T = ...;
float d[T] = ...;
dvar float+ x[T];

minimize sum(t in T) x[t];
subject to {
  forall(t in T) x[t] >= d[t-1];
}
