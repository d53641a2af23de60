// expect: status=INFEASIBLE
// derivation: enumeration of every integer point (oracles/enumerated_logic.py)
// Conditions that no point meets: x is 1 or 3, and neither x <= 1 nor x >= 3 holds.
dvar int x in 0..4;

minimize x;

subject to {
  x == 1 || x == 3;
  !(x <= 1) && !(x >= 3);
}
