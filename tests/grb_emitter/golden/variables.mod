// Scalar and indexed variables of every type and bound form, an objective constant, labels.
int n = 3;
range R = 1..n;
range Z = 0..2;
{string} Colors = {"red", "green"};
dvar boolean b;
dvar int k;
dvar int+ m;
dvar float f;
dvar float+ g;
dvar float+ x[1..n];
dvar int+ y[Z];
dvar boolean pick[Colors];
dvar float z[R][Colors];
maximize 2*b + k + m - f + g + sum(i in 1..n) x[i] + sum(j in Z) j * y[j]
  + sum(c in Colors) pick[c] - sum(i in R, c in Colors) z[i][c] + 10;
subject to {
  kcap: k <= 4;
  m <= 2;
  f >= -1.5;
  g + m <= 5;
  forall(i in 1..n) x[i] <= i;
  forall(j in Z) ycap: y[j] <= 1;
  forall(i in R, c in Colors) zfloor: z[i][c] >= i;
}
