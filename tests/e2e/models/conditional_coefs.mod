// expect: status=OPTIMAL objective=20.25
// expect-solution: x_1=3 x_2=2 x_3=0 x_4=0 z_1_1=0 z_1_2=0 z_2_1=0 z_2_2=0 z_3_1=1 z_3_2=0 z_4_1=2 z_4_2=1
// derivation: restatement in PuLP, solved by CBC (oracles/restated_a.py)
// '?:' on data choosing coefficients and constants (in the objective and on a right-hand side),
// coefficients that are products and quotients of data, a negated sum, a sum subtracted from a
// sum, sums in brackets, and sums whose body carries the factor on the right (x * 2, z * c[i]).
range R = 1..4;
float c[R] = [1, 2, 3, 4];
float d[1..2] = [3, 5];
int k = 2;
dvar int x[R] in 0..3;
dvar int z[R][1..2] in 0..2;
maximize sum(i in R) (i <= k ? 2 : 1) * x[i] + sum(i in R, j in 1..2) c[i] * d[j] / 4 * z[i][j]
  - (k > 1 ? 3 : 0);
subject to {
  q1: sum(i in R) (i == 2 || i == 4 ? 3 : 1) * x[i] <= (k == 2 ? 9 : 100);
  q2: -sum(i in R) x[i] >= -5;
  q3: sum(i in R) x[i] - sum(i in R : i > 2) x[i] >= 1;
  q4: (sum(i in R) z[i][1]) <= 3;
  q5: (sum(i in R) z[i][2]) + (sum(i in 1..2) z[i][1]) <= 2;
  q6: sum(i in R) z[i][1] * 2 + sum(i in R) z[i][2] * c[i] <= 10;
  q7: -(sum(i in R) x[i]) + 6 >= sum(i in R) z[i][2] * 1;
}
