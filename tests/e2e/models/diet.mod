// expect: status=OPTIMAL objective=2.6285714285714286
// expect-solution: buy_bread=0.0 buy_milk=2.5714285714285716 buy_cheese=0.2857142857142857
// derivation: restatement in PuLP, solved by CBC (oracles/restated_b.py)
// Cheapest mix of three foods that covers two nutrient minimums.
{string} Foods = ...;
{string} Nutrients = ...;
float cost[Foods] = ...;
float amount[Nutrients][Foods] = ...;
float need[Nutrients] = ...;

dvar float+ buy[Foods];

minimize sum(f in Foods) cost[f] * buy[f];

subject to {
  forall(n in Nutrients)
    cover: sum(f in Foods) amount[n][f] * buy[f] >= need[n];
}
