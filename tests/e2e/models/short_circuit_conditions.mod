// expect: status=OPTIMAL objective=65
// derivation: by hand (oracles/by_hand_conditions.py)
// Conditions over data are read left to right, the right side only where the left one leaves the
// answer open: at t = 1 (or s >= t) no d[0], d[-1], g[0] or k[0] is read. With d = [3, 1, 4, 9]:
//   a: t > 1 && d[t-1] > 2 holds at t = 2, 4: a[2] >= 3, a[4] >= 4                     ->  7
//   b: t == 1 || d[t-1] < 2 holds at t = 1, 3                                          ->  2
//   c[t] >= the sum of d[t-s] over s < t with d[t-s] > 2: 0, 3, 3, 4 + 3                -> 13
//   e: t > 1 && d[t-1] < 2 holds at t = 3 only: e[3] >= 10                             -> 10
//   f: the antecedent t > 1 && d[t-1] > 3 holds at t = 4 only: f[4] >= 4               ->  4
//   g: t == 1 || g[t] >= g[t-1] + 1: g = 0, 1, 2, 3                                    ->  6
//   k: !(t < 2) => k[t] >= k[t-1] + 2: k = 0, 2, 4, 6                                  -> 12
//   h[t] >= 1, and h[t] >= 1 => (t == 1 || h[t-1] >= 2): h[1..3] >= 2, h[4] >= 1       ->  7
//   the objective's own sum over t > 1 && d[t-1] > 3: d[3] = 4                         ->  4
// 7 + 2 + 13 + 10 + 4 + 6 + 12 + 7 + 4 = 65.
range T = 1..4;
float d[T] = [3, 1, 4, 9];
dvar float+ a[T] in 0..100;
dvar float+ b[T] in 0..100;
dvar float+ c[T] in 0..100;
dvar float+ e[T] in 0..100;
dvar float+ f[T] in 0..100;
dvar float+ g[T] in 0..100;
dvar float+ k[T] in 0..100;
dvar float+ h[T] in 0..100;

minimize sum(t in T) (a[t] + b[t] + c[t] + e[t] + f[t] + g[t] + k[t] + h[t])
         + sum(t in T : t > 1 && d[t-1] > 3) d[t-1];

subject to {
  forall(t in T : t > 1 && d[t-1] > 2) a[t] >= d[t-1];
  forall(t in T : t == 1 || d[t-1] < 2) b[t] >= 1;
  forall(t in T) c[t] >= sum(s in T : s < t && d[t-s] > 2) d[t-s];
  forall(t in T) e[t] >= (t > 1 && d[t-1] < 2 ? 10 : 0);
  forall(t in T) (t > 1 && d[t-1] > 3) => f[t] >= d[t-1];
  forall(t in T) t == 1 || g[t] >= g[t-1] + 1;
  forall(t in T) !(t < 2) => k[t] >= k[t-1] + 2;
  forall(t in T) h[t] >= 1;
  forall(t in T) h[t] >= 1 => (t == 1 || h[t-1] >= 2);
}
