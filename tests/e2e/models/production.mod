// expect: status=OPTIMAL objective=2258.3333333333335
// expect-solution: make_chairs=21.666666666666668 make_tables=0.0 make_desks=11.666666666666666
// derivation: restatement in PuLP, solved by CBC (oracles/restated_c.py)
// Product mix over string sets: maximise profit within resource limits.
{string} Products = {"chairs", "tables", "desks"};
{string} Resources = {"wood", "labour"};
float profit[Products] = [45, 80, 110];
float use[Resources][Products] = [[5, 20, 25],
                                  [10, 15, 20]];
float available[Resources] = [400, 450];

dvar float+ make[Products];

maximize sum(p in Products) profit[p] * make[p];

subject to {
  forall(r in Resources)
    limit: sum(p in Products) use[r][p] * make[p] <= available[r];
}
