// expect: status=INFEASIBLE
// derivation: restatement in PuLP, solved by CBC (oracles/restated_a.py)
// Variable bounds read from data where one element's lower bound exceeds its upper bound: the
// model has no solution (the other elements' bounds, one of them fixed, are fine).
{string} J = ...;
float lo[J] = ...;
float hi[J] = ...;

dvar float x[j in J] in lo[j]..hi[j];

maximize sum(j in J) x[j];

subject to {
  sum(j in J) x[j] <= 100;
}
