// expect: status=INFEASIBLE
// derivation: by hand (oracles/by_hand.py)
// A row no finite point can meet (`x >= 1e308 * 10`) makes the model infeasible.
float big = 1e308 * 10;

dvar float+ x;

minimize x;

subject to {
  x <= 5;
  x >= big;
}
