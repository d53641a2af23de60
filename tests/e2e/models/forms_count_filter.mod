// expect: status=OPTIMAL objective=9
// derivation: enumeration of every integer point (oracles/enumerated_forms.py)
// Counts per group over a filtered sum, with data: only the items of a group count, and group
// "c" has none (its "need" of 0 is met by the empty count).
{string} Groups = ...;
{int} Items = ...;
string grp[Items] = ...;
int lvl[Groups] = ...;
int need[Groups] = ...;
int cost[Items] = ...;
dvar int x[Items] in 0..3;

minimize sum(i in Items) cost[i] * x[i];

subject to {
  forall(g in Groups) sum(i in Items : grp[i] == g) (x[i] >= lvl[g]) >= need[g];
  forall(g in Groups : need[g] > 0) sum(i in Items : grp[i] == g && cost[i] > 1) (x[i] >= 1) <= 1;
}
