// expect: status=OPTIMAL objective=36.6
// expect-solution: x_2=-1 x_3=-1 x_4=3
// derivation: restatement in PuLP, solved by CBC (oracles/restated_a.py)
// Parameters computed from other parameters: a count over a dependent domain, an average, a
// filtered max, div, an indexed parameter per index, a two-dimensional one, and a range whose
// bounds are computed.
int n = 5;
range R = 1..n;
int tri = sum(i in R, j in i..n) 1;
float c[R] = [4, -2, 7, 1, 3];
float avg = sum(i in R) c[i] / n;
float top = max(i in R : c[i] < 5) c[i];
int lo = n div 2;
range Mid = lo..n - 1;
int sq[i in R] = i * i - tri div 3;
float gapc[i in R][j in R] = c[j] - c[i];

dvar int x[Mid] in -3..3;

maximize sum(m in Mid) (sq[m] + avg) * x[m] + top;

subject to {
  total: sum(m in Mid) x[m] <= tri - 14;
  forall(m in Mid) floor_: x[m] >= -1;
  pair: x[lo] + x[lo + 1] <= gapc[1][3];
}
