// expect: status=OPTIMAL objective=0
// derivation: by hand (oracles/by_hand_logic.py)
// z is pinned at 2.5 through a chain of equalities inside 0..500000: z >= 3 is false there, so
// the implication asks nothing of y.
dvar float z in 0..500000;
dvar float u in 0..500000;
dvar float y in 0..10;

minimize y;

subject to {
  z - u == 0.5;
  2 * u == 4;
  z >= 3 => y >= 10;
}
