// expect: status=OPTIMAL objective=34
// derivation: restatement in PuLP, solved by CBC (oracles/restated_b.py)
// Reads below the start of an array that filters and conditions keep from being made: stock[t-1]
// only for t > 1, and the stock before period 1 is s0. make[4] is capped at 5 (d[3] = 4), so 4
// of period 4's demand is made in period 3 and held: make = 1, 1, 8, 5 at cost 2 each, one stock
// of 4 held, 2 * 15 + 4 = 34.
range T = 1..4;
float d[T] = [3, 1, 4, 9];
float s0 = 2;
dvar float+ make[T];
dvar float+ stock[T];

minimize sum(t in T) (2 * make[t] + stock[t]);
subject to {
  forall(t in T)
    (t == 1 ? s0 : stock[t-1]) + make[t] == d[t] + stock[t];
  forall(t in T : t > 1)
    stock[t-1] <= 5;
  forall(t in T : t > 1)
    make[t] <= (d[t-1] >= 4 ? 5 : 100);
}
