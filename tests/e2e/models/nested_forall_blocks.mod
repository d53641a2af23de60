// expect: status=OPTIMAL objective=19
// expect-solution: x_1=2 x_2=3 x_3=2 y_1_2=2 y_1_3=1 y_2_3=1
// derivation: enumeration of every integer point (oracles/enumerated_tuples.py)
// A labelled forall block holding a row and a nested forall block of labelled and unlabelled
// rows, and an unlabelled block holding a filtered forall and a row; the inner filters read the
// outer iterator.
range R = 1..3;
int w[R] = [2, 3, 1];
dvar int x[R] in 0..4;
dvar int y[R][R] in 0..3;
maximize sum(i in R) w[i] * x[i] + sum(i in R, j in R : j > i) y[i][j];
subject to {
  outer: forall(i in R) {
    x[i] <= i + 1;
    forall(j in R : j > i) {
      pair: x[i] + x[j] <= 5;
      link: y[i][j] <= x[i];
      y[i][j] <= x[j] - 1;
    }
  }
  forall(i in R) {
    forall(j in R : j < i) zero: y[i][j] == 0;
    y[i][i] == 0;
  }
}
