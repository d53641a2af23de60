// expect-error: divisor_zero.mod:9:18: Division by zero
// rate["b"] is 0, and x["b"] / rate["b"] has no value.
{string} P = ...;
float rate[P] = ...;
dvar float+ x[P];

minimize sum(p in P) x[p];
subject to {
  forall(p in P) x[p] / rate[p] >= 1;
}
