// expect: status=OPTIMAL objective=501000
// expect-solution: x=1000000 y=2 n=1000
// derivation: by hand (oracles/by_hand_logic.py)
// The first row needs n = 1000 and then y >= 2; with n = 1000 the second needs y <= 2. Read in
// doubles, the bound the first row implies for y is 2.0000000233 (0.000002 / 0.000001 after
// 518.710002 - 518.71), which rounded up to a whole value made y >= 3 and gave the third
// constraint's big-M three units too few: x = 10^6 was cut.
dvar int x in 0..1000000;
dvar int+ y in 0..1000;
dvar int n in 0..1000;

maximize 0.5 * x + n;

subject to {
  0.000001 * y + 0.51871 * n >= 518.710002;
  1.94295 * n < 1939.064095 || -(0.723544 * y) > -2.170632;
  1.191272 * (x - 2) < 1.191272 * (y) || x + 1.94828 * n >= 1000000.002;
}
