// expect: status=OPTIMAL objective=18
// expect-solution: x_1_1=0 x_1_2=2 x_1_3=1 x_2_1=1 x_2_2=0 x_2_3=1
// derivation: enumeration of every integer point (oracles/enumerated_small.py)
// Decision expressions indexed by one and by two dimensions, a dexpr built from dexprs, a dexpr
// divided by a number and scaled in the objective, and a constant term in the objective.
range R = 1..2;
range C = 1..3;
int w[R][C] = [[1, 2, 3], [3, 1, 2]];

dvar int x[R][C] in 0..3;

dexpr int load[r in R] = sum(c in C) w[r][c] * x[r][c];
dexpr int used[r in R][c in C] = x[r][c] + 1;
dexpr int both = load[1] + load[2] - 4;
dexpr float half = both / 2;

maximize 3 * half - used[1][1] + 7;

subject to {
  forall(r in R) cap: load[r] <= 7;
  forall(c in C) col: sum(r in R) used[r][c] <= 4;
  least: 2 * used[2][3] >= 4;
  sign: -both <= 0;
}
