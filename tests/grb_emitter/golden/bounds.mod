// Bounds given with the declarations, over a parameter and over a named range from 0.
int n = 2;
range Z = 0..n;
dvar int a in 1..5;
dvar float c in -2.5..n;
dvar float+ w[Z] in 0..4;
maximize a + c + sum(i in Z) w[i];
subject to {
  a + c <= 6;
}
