// expect: status=OPTIMAL objective=-19
// expect-solution: x=-5.0 y=2.0 z=-3.0
// derivation: restatement in PuLP, solved by CBC (oracles/restated_a.py)
// Variables with negative and mixed bounds; the optimum sits on the bounds.
dvar float x in -5..5;
dvar float y in -3..2;
dvar int z in -4..4;

minimize 2 * x - 3 * y + z;

subject to {
  mix: x + y + z >= -6;
  pair: x - z <= 3;
}
