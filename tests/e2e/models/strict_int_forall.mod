// expect: status=OPTIMAL objective=18
// expect-solution: x_1=1 x_2=1 x_3=2 b_1=1 b_2=1 b_3=1
// derivation: enumeration of every integer point (oracles/enumerated_tuples.py)
// Strict '<' and '>' between integer and boolean variables inside forall: limits from integer and
// whole float data, an earlier element's boolean on the right, prefix sums, negated variables on
// both sides, and the constant on the left.
range R = 1..3;
float f[R] = [2.0, 1, 5];
int lim[R] = [3, 4, 4];
dvar int x[R] in -2..3;
dvar boolean b[R];
maximize sum(i in R) (i * x[i] + 3 * b[i]);
subject to {
  forall(i in R) below: x[i] + b[i] < lim[i];
  forall(i in R : i >= 2) half: 2 * x[i] < f[i] + 2 * b[i - 1];
  forall(i in R) pre: sum(j in 1..i) x[j] < i + 2;
  forall(i in R, j in R : i < j) gap: -x[i] > -x[j] - 3;
  forall(i in R) lower: i - 3 < x[i] + b[i];
}
