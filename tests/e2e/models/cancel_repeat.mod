// expect: status=OPTIMAL objective=10
// expect-solution: x_1=2 x_2=2 x_3=4 y=2
// derivation: enumeration of every integer point (oracles/enumerated_small.py)
// An indexed dexpr read with the iterators of forall rows and sums, a dexpr of dexprs in the
// objective, an equality summing to data, rows whose variables cancel (x - x <= 1, x + y - x == 2)
// and the same variable several times in one row (x + x + 2 * x >= 16).
range R = 1..3;
int need[R] = [4, 3, 5];
dvar int x[R] in 0..5;
dvar int y in 0..6;
dexpr int load[i in R] = x[i] + (i == 1 ? y : 0);
dexpr int tot = sum(i in R) load[i];
minimize tot + 2 * load[2] - y - x[1];
subject to {
  forall(i in R) cover: load[i] >= need[i] - 1;
  forall(i in R, j in R : i < j) diff: load[i] - load[j] <= 2;
  eq: sum(i in R) x[i] == 8;
  cancel: x[1] - x[1] <= 1;
  cancel2: x[2] + y - x[2] == 2;
  same: x[3] + x[3] + 2 * x[3] >= 16;
}
