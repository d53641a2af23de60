// expect: status=OPTIMAL objective=0.5
// expect-solution: x=2
// derivation: enumeration of every integer point (oracles/enumerated_small.py)
// An integer variable bounded by a fraction (x <= 185.100471, so x takes 0..185) beside a
// disjunction whose big-M rows are sized from that bound. By hand: x is a whole number in
// 0..185 with x >= 3 or x == 2, so x is one of 2, 3, ..., 185, and 0.25 * x is least at x = 2:
// 0.5. The disjunction lowers to x >= 3 b1, x + M b2 <= M + 2, x >= 2 b2 and b1 + b2 >= 1 over
// 0/1 columns b1, b2, with M the bound less 2; with M = 183.100471 and the column's bounds
// written as [0, 185.100471], HiGHS's presolve answered x = 3 (0.75), and x = 2 without it.
dvar int+ x in 0..1000;

minimize 0.25 * x;

subject to {
  x >= 3 || x == 2;
  x <= 185.100471;
}
