// expect-error: index_past_end_2d.mod:8:32: Index [1, 4] for 'c' is out of declared domain (4 not in [1..3])
// c is 2 x 3: the first point that reads past its end is i = 1, j = 3, which reads c[1][4].
float c[1..2][1..3] = [[1, 2, 3], [4, 5, 6]];
dvar float+ x[1..2][1..3];

minimize sum(i in 1..2, j in 1..3) x[i][j];
subject to {
  forall(i in 1..2, j in 1..3) x[i][j] >= c[i][j+1];
}
