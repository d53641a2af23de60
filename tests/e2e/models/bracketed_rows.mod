// expect: status=OPTIMAL objective=14
// expect-solution: x_1=0 x_2=2 x_3=3 y=1
// derivation: enumeration of every integer point (oracles/enumerated_small.py)
// Comparisons and chains written in brackets, once or twice, as rows by themselves and inside
// forall: the brackets change nothing (they were taken for a condition compared with true).
range R = 1..3;
dvar int x[R] in 0..3;
dvar int y in 0..5;
maximize sum(i in R) i * x[i] + y;
subject to {
  forall(i in R) (x[i] <= i);
  ((x[1] + x[2] <= 2));
  (1 <= y + x[3] <= 4);
  forall(i in R : i > 1) (x[i] - x[i - 1] >= 0);
}
