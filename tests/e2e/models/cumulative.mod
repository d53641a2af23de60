// expect: status=OPTIMAL objective=26
// expect-solution: x_1=2.0 x_2=0.0 x_3=0.0 x_4=3.0 big=2.0
// derivation: enumeration of every integer point (oracles/enumerated_small.py)
// Dependent ranges inside sums (prefixes up to the forall's k), strict comparisons of integer
// expressions, and a count of data comparisons on a constraint side.
int n = 4;
float value[1..n] = [5, 4, 3, 6];
int demand[1..n] = [2, 7, 1, 9];

dvar int x[1..n] in 0..3;
dvar int+ big;

maximize sum(i in 1..n) value[i] * x[i] - big;

subject to {
  forall(k in 1..n)
    prefix: sum(j in 1..k) x[j] <= k + 1;
  strict: x[1] + x[2] < 4;
  gap: x[4] > x[3];
  count: big >= sum(i in 1..n) (demand[i] > 5);
}
