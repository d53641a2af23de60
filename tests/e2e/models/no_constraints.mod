// expect: status=OPTIMAL objective=0.5
// expect-solution: x=-3 b=1 y=1.5
// derivation: restatement in PuLP, solved by CBC (oracles/restated_c.py)
// No constraints block at all: the optimum sits on the declared bounds (a negative integer bound,
// a boolean, real bounds), and the objective's constant is counted.
dvar int x in -3..7;
dvar boolean b;
dvar float y in 1.5..2.5;

minimize 2 * x - 5 * b + y + 10;
