// expect: status=OPTIMAL objective=804
// derivation: by hand (oracles/by_hand_logic.py)
// Three products, each made in up to 10^6 units at a unit cost, with a fixed charge of 50 on a
// product made in 100 units or more. Product 3's demand (120) pays its charge; products 1 and 2
// (demands 95 and 92) stay below 100 and clear of it as long as they take the 10 extra units
// that the total of 317 asks beyond the demands (307) between them, below 100 each (room 5 + 8),
// at the cheaper unit cost 2: 2 * (95 + 92 + 10) + 3 * 120 + 50 = 804. A product 3 at 130 would
// cost 3 a unit, and pushing product 1 or 2 to 100 adds a charge of 50. The optimum is within
// 10 of the threshold: with a margin taken from the box (10) no point in (90, 100) fits either
// side, so products 1 and 2 would be made in 100 units each and pay their charges too (910).
range P = 1..3;
float cost[P] = [2, 2, 3];
float demand[P] = [95, 92, 120];
dvar float x[P] in 0..1000000;

minimize sum(p in P) (cost[p] * x[p] + 50 * (x[p] >= 100));

subject to {
  forall(p in P) x[p] >= demand[p];
  sum(p in P) x[p] >= 317;
}
