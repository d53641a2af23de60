// expect: status=OPTIMAL objective=5
// derivation: by hand (oracles/by_hand_logic.py)
// z == v - 3 inside 0..10^6 leaves v = 3, z = 0, and b = 1 costs nothing: 7 less 2 for each of the
// two conditions that holds. The first fails only from x = 758776, where the second holds; the
// second fails only up to x = -855, where the first holds. So 5, at x = -855, y = -872 among
// others. Its disjunction is stated with rows whose right-hand sides reach 1.4e11, where Gurobi,
// with its careful numerics and its default presolve, proved a bound of 3.
dvar int x in -855..1000000;
dvar int y in -872..200000;
dvar boolean b;
dvar int v in 0..3;
dvar float z in 0..1000000;

maximize b + 2 * v + 0.5 * z - 2 * (1.18503 * x <= 899171.13825) - 2 * (-(0.781926 * x) < 668.546724 || 0.73289 * z >= 0.73289);

subject to {
  z == v - 3;
  -(0.000007 * x) - 0.000005 * y >= -7.625913;
  (-(1.994796 * y) + 1.098491 * x <= 139133.81281 || 1.49319 * y - 1.14825 * x <= -981529.36374) == true;
}
