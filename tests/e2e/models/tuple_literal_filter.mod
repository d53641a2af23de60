// expect: status=OPTIMAL objective=9
// expect-solution: x[('a', 1)]=2 x[('b', 2)]=2 x[('c', 3)]=1
// derivation: enumeration of every integer point (oracles/enumerated_tuples.py)
// Filters that compare a loop variable over a set of tuples with a tuple written in the model.
tuple Item {
  string key;
  int size;
}
{Item} Slots = {<"a", 1>, <"b", 2>, <"c", 3>};

dvar int x[Slots] in 0..2;

maximize sum(s in Slots) s.size * x[s];

subject to {
  forall(t in Slots : t == <"c", 3>)
    only: x[t] <= 1;
  rest: sum(t in Slots : t != <"a", 1>) x[t] <= 3;
}
