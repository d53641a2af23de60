// expect: status=OPTIMAL objective=-250414.75
// derivation: by hand (oracles/by_hand_lattice.py)
// Each term of the objective is at its best at once: z = v + 3 is 3 at least and 8 at most, so
// 5 * (z <= 8) is 5 and b || z <= 2 makes b = 1; x = -213 (its least), y = 999999 (its most) and
// z = 3 meet the first row (1.06779 * -213 + 0.417288 * 999999 >= -224.410063), the second
// (1.406633 * 999999 >= 298605.344499) and both disjunctions by their sides over z (0.76121 * 3
// <= 5.32847, 3 <= 3.5): 2 * -213 - 0.25 * 999999 + 2 * 3 + 5 = -250414.75. Its rows span no
// more than 3e6, and HiGHS's presolve proved -250410.75 (x = -211) optimal, its bound met; Gurobi
// stopped at x = -211 within its relative gap (4 from its bound).
dvar int x in -213..1000000;
dvar int y;
dvar boolean b;
dvar int v in 0..5;
dvar float z in 0..200000;

minimize 2 * x - 0.25 * y + 2 * z + 5 * (z <= 8);

subject to {
  y >= 0;
  y <= 999999;
  z == v + 3;
  1.06779 * x + 0.417288 * y >= -224.410063;
  1.406633 * y >= 298605.344499;
  b || z <= 2;
  0.63006 * x + 1.68971 * y > 1689574.93804 || 0.76121 * z <= 5.32847;
  1.75366 * x <= 1287549.44762 || z <= 3.5;
}
