// expect: status=INFEASIBLE
// derivation: by hand (oracles/by_hand.py)
// An equality with an infinite right-hand side cannot hold at any point.
float big = 1e308 * 10;

dvar float x in 0..10;

maximize x;

subject to {
  x + 0 == big;
}
