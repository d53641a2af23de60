// expect: status=OPTIMAL objective=255
// expect-solution: work_design=10.0 work_build=15.0 work_test=15.0
// derivation: restatement in PuLP, solved by CBC (oracles/restated_b.py)
// Keyed data from the .dat file (#[ ]# arrays) and a constant in the objective.
{string} Tasks = ...;
float hours[Tasks] = ...;
float rate[Tasks] = ...;
float budget = ...;

dvar float+ work[Tasks];

maximize 100 + sum(t in Tasks) rate[t] * work[t];

subject to {
  forall(t in Tasks) limit: work[t] <= hours[t];
  money: sum(t in Tasks) work[t] <= budget;
}
