// expect: status=OPTIMAL objective=32
// expect-solution: x_1_1=2 x_1_2=0 x_1_3=0 x_2_1=1 x_2_2=0 x_2_3=1 x_3_1=1 x_3_2=0 x_3_3=1
// derivation: enumeration of every integer point (oracles/enumerated_small.py)
// forall over two iterators with filters that combine data conditions with '&&', '||' and '!',
// a negated filter on the iterators alone, and a sum whose filter reads the forall's iterator.
range R = 1..3;
int c[R] = [3, 1, 2];
dvar int x[R][R] in 0..2;
maximize sum(i in R, j in R) (i + 2 * j) * x[i][j];
subject to {
  forall(i in R, j in R : i != j && (c[i] > 2 || !(c[j] == 2)))
    lim: x[i][j] + x[j][i] <= 1;
  forall(i in R, j in R : !(i != j)) diag: x[i][j] <= c[i] - 1;
  forall(i in R) row: sum(j in R : j >= i || c[j] > c[i]) x[i][j] <= 2;
}
