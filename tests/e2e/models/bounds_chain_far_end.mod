// expect: status=OPTIMAL objective=0
// derivation: by hand (oracles/by_hand_bounds.py)
// The chain is stated from its far end: w[8] == w[7] + 0.5 first, w[1] == 1 last, so the rows
// pin w[k] = 1 + (k - 1) / 2 and w[8] = 4.5 only once every row is read. w[8] >= 4.501 is false,
// so b = 0 at best. A margin of b's false side taken from the declared box (a range of 10^6)
// would be 10: w[8] <= -5.499 would contradict w[8] = 4.5 and the model would be infeasible.
dvar float w[1..8] in -500000..500000;
dvar boolean b;

maximize b;

subject to {
  forall(i in 2..8) w[10 - i] == w[9 - i] + 0.5;
  w[1] == 1;
  b == (w[8] >= 4.501);
}
