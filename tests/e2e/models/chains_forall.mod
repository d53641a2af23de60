// expect: status=OPTIMAL objective=12
// expect-solution: x_1=1 x_2=1 x_3=2 y=0
// derivation: enumeration of every integer point (oracles/enumerated_small.py)
// Chained comparisons inside forall with sums in the middle and bounds from the iterator, a
// chain with a strict upper end, a chain whose lower end is a sum over nothing plus a constant,
// and an unlabelled filtered chain reading the element before.
range R = 1..3;
int c[R] = [2, 4, 3];
dvar int x[R] in 0..3;
dvar int y in 0..2;
maximize sum(i in R) c[i] * x[i] - 5 * y;
subject to {
  forall(i in R) band: 1 <= x[i] + y <= i + 1;
  forall(i in R) pref: i - 1 <= sum(j in 1..i) x[j] - y < i + 2;
  top: 6 >= sum(i in R) x[i] >= sum(i in R : i > 5) x[i] + 2;
  forall(i in R : i > 1) 0 <= x[i] - x[i - 1] + y <= 2;
}
