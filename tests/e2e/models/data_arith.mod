// expect: status=OPTIMAL objective=45
// expect-solution: x_1=0 x_2=2 x_3=0 x_4=3
// derivation: enumeration of every integer point (oracles/enumerated_small.py)
// Data computed with `?:`, minl/maxl, sqrt, div and mod (toward zero: (-7) mod 3 is -1), a
// conditional coefficient over the loop variable, and a constant term in the objective.
int n = 4;
int w[i in 1..n] = (i mod 2 == 0) ? 2 * i : i;
float lim = minl(w[1], w[2], w[3]) + maxl(w[3], w[4]) / 2;
float r = sqrt(16) + 7 div 2 - (-7) mod 3 - 6;
int q = -7 div 2;

dvar int x[1..n] in 0..3;

maximize sum(i in 1..n) (i <= 2 ? 3 : 1) * w[i] * x[i] + q;

subject to {
  total: sum(i in 1..n) x[i] <= lim;
  front: x[1] + x[2] <= r;
}
