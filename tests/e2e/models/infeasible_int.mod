// expect: status=INFEASIBLE
// derivation: enumeration of every integer point (oracles/enumerated_small.py)
// Feasible as a linear program (x + y = 2.5) but without an integer solution.
dvar int x in 0..10;
dvar int y in 0..10;

minimize x + y;

subject to {
  2 * x + 2 * y == 5;
}
