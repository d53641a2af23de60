// expect: status=OPTIMAL objective=28
// expect-solution: x_2=0 x_5=3 x_9=3 y_-2=-1 y_-1=0 y_0=-1 y_1=2
// derivation: enumeration of every integer point (oracles/enumerated_small.py)
// An int set with gaps ({2, 5, 9}) and a range with negative bounds as index sets, a forall over
// ordered pairs of the set, and filters and coefficients that read the index values.
{int} S = {2, 5, 9};
range R = -2..1;
float v[S] = [4, 3, 5];
int off[R] = [1, 2, 3, 4];

dvar int x[S] in 0..4;
dvar int y[R] in -1..2;

maximize sum(s in S) v[s] * x[s] + sum(r in R) r * y[r];

subject to {
  forall(s in S, t in S : t > s)
    pairs: x[s] + x[t] <= s + 1;
  negsum: sum(r in R : r < 0) y[r] >= -1;
  shifted: sum(r in R) off[r] * y[r] <= 5;
}
