// expect: status=OPTIMAL objective=1
// derivation: by hand (oracles/by_hand_logic.py)
// z is pinned at 3 by equalities inside its box 0..200000: z > 2 holds there, so y <= 1.
dvar float z in 0..200000;
dvar float x in 0..10;
dvar float y in 0..10;

maximize y;

subject to {
  z == x + 1;
  x == 2;
  z > 2 => y <= 1;
}
