// expect: status=OPTIMAL objective=1000292
// derivation: enumeration of every integer point (oracles/enumerated_answers.py)
// A 0/1 knapsack of twelve items and two capacities whose objective holds a constant. The best
// of the 4,096 points are worth 292 (two of them, one taking items 1, 2, 3, 7, 9, 10 and 11:
// weights 122 and 99). A solver that counts the constant in its relative MIP gap (1e-4 of
// 1000292, about 100) calls any point within 100 of its bound optimal.
range I = 1..12;
int v[I] = [18, 46, 58, 14, 26, 17, 41, 58, 38, 40, 51, 34];
int w[I] = [18, 11, 36, 6, 29, 32, 5, 33, 22, 19, 11, 25];
int u[I] = [6, 6, 6, 39, 5, 29, 18, 32, 6, 38, 19, 33];
dvar boolean take[I];
maximize 1000000 + sum(i in I) v[i] * take[i];
subject to {
  sum(i in I) w[i] * take[i] <= 123;
  sum(i in I) u[i] * take[i] <= 118;
}
