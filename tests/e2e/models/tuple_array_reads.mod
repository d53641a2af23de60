// expect: status=OPTIMAL objective=11
// expect-solution: x[('a', 1)]=1 x[('b', 2)]=1 x[('c', 3)]=1
// derivation: enumeration of every integer point (oracles/enumerated_tuples.py)
// Arrays over a set of tuples given positionally in the data file, read in variable bounds,
// the objective, sum filters, forall filters and constraint bodies; filters on tuple fields.
tuple Item { string key; int size; }
{Item} Slots = {<"a", 1>, <"b", 2>, <"c", 3>};
int dem[Slots] = ...;
int cap[Slots] = ...;
dvar int x[s in Slots] in 0..cap[s];
maximize sum(s in Slots : dem[s] >= 0) dem[s] * x[s] + sum(s in Slots) x[s];
subject to {
  forall(s in Slots : dem[s] > 3) lim: x[s] <= dem[s] - 4;
  room: sum(s in Slots) s.size * x[s] <= 6;
  forall(s in Slots : s.size == 3) x[s] >= 1;
  forall(s in Slots : s.key == "a") x[s] <= 2;
  forall(s in Slots : s.size != 1 && s.key != "c") x[s] <= 1;
}
