// expect: status=OPTIMAL objective=982543
// derivation: by hand (oracles/by_hand_lattice.py)
// For n >= 0 only the disjunction's second side can hold, easiest at x = -883 (x costs nothing
// and its coefficient is positive): 1.27724 * 200000 - 0.000009 * 883 <= 255453.052572, so n may
// reach 200000. Each n has y at most (504239.297278 - 0.000002 * n) / 1.31812 rounded down:
// 382543 at n = 200000, 382544 at n <= 199999; 3 * n outweighs that one unit. So 382543 + 600000.
// Scaled to whole numbers (times 10^6) the second side's rows reach 2.6e11 beside x's 10^6
// values, where Gurobi stopped one unit of y short in every order of the rows.
dvar int x in -883..1000000;
dvar int y in 0..999999;
dvar int n in -528..200000;

maximize y + 3 * n;

subject to {
  0.000002 * n + 1.31812 * y <= 504239.297278;
  0.16089 * n < 0 || 1.27724 * n + 0.000009 * x <= 255453.052572;
}
