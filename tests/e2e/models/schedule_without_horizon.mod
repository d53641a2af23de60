// expect: status=OPTIMAL objective=157
// derivation: enumeration of every order of the jobs (oracles/enumerated_schedules.py)
// Eight jobs on one machine as textbooks write them: start times with no horizon, each after its
// release, and for every pair one of the two orders. The start times have no upper bound, so the
// disjunction's rows assume one (the search after the solve must settle them); the objective
// bounds every start time of a schedule better than any known one.
{string} Jobs = ...;
float p[Jobs] = ...;
float r[Jobs] = ...;
float w[Jobs] = ...;
dvar float+ s[Jobs];
minimize sum(j in Jobs) w[j] * (s[j] + p[j]);
subject to {
  forall(j in Jobs) s[j] >= r[j];
  forall(i, j in Jobs : i < j) s[i] + p[i] <= s[j] || s[j] + p[j] <= s[i];
}
