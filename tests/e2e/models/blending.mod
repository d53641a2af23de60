// expect: status=OPTIMAL objective=11823.529411764706
// expect-solution: use_veg1=58.8235294117647 use_veg2=0.0 use_oil1=41.1764705882353
// derivation: restatement in PuLP, solved by CBC (oracles/restated_a.py)
// Blending with an equality on the total and ratio limits written as linear rows.
{string} Oils = {"veg1", "veg2", "oil1"};
float price[Oils] = [110, 120, 130];
float hardness[Oils] = [8.8, 6.1, 2.0];
float total = 100;

dvar float+ use[Oils];

minimize sum(o in Oils) price[o] * use[o];

subject to {
  amount: sum(o in Oils) use[o] == total;
  hardMax: sum(o in Oils) hardness[o] * use[o] <= 6 * total;
  hardMin: sum(o in Oils) hardness[o] * use[o] >= 3 * total;
  vegShare: use["veg1"] + use["veg2"] <= 0.7 * total;
}
