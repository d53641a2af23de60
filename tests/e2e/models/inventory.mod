// expect: status=OPTIMAL objective=1270
// derivation: restatement in PuLP, solved by CBC (oracles/restated_b.py)
// Multi-period production and inventory: balance links each period to the one before.
int T = 4;
range Periods = 1..T;
float demand[Periods] = [40, 70, 30, 60];
float prodCost[Periods] = [5, 7, 6, 9];
float holdCost = 1;
float capacity = 60;
float initialStock = 10;

dvar float+ produce[Periods];
dvar float+ stock[Periods];

minimize sum(t in Periods) (prodCost[t] * produce[t] + holdCost * stock[t]);

subject to {
  first: stock[1] == initialStock + produce[1] - demand[1];
  forall(t in 2..T)
    balance: stock[t] == stock[t-1] + produce[t] - demand[t];
  forall(t in Periods)
    cap: produce[t] <= capacity;
}
