// expect: status=OPTIMAL objective=-3131230
// expect-solution: x=684385 w=1500000
// derivation: by hand (oracles/by_hand_bounds.py)
// An integer variable bounded below by a fraction (x >= 340687.782237, so x >= 340688) beside a
// disjunction whose big-M row is sized from that bound. By hand: 329271.3112 / 0.48112 is
// 684385 exactly, so the second disjunct is x >= 684385, and w <= 8.999999 is w <= 8 for a whole
// w. Either w <= 8 and x >= 340688: 2 * 340688 - 3 * 8 = 681352 at best; or x >= 684385 with
// w <= 1500000: 2 * 684385 - 3 * 1500000 = -3131230 at best, the optimum, at x = 684385 and
// w = 1500000 only. With the bound written as the column's fractional lower bound, HiGHS's
// presolve answered x = 684386 (-3131228).
dvar int x in 0..1000000;
dvar int w;

minimize 2 * x - 3 * w;

subject to {
  w <= 1500000;
  w <= 8.999999 || 0.48112 * x >= 329271.3112;
  x >= 340687.782237;
}
