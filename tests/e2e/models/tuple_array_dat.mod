// expect: status=OPTIMAL objective=11
// expect-solution: x[('a', 1)]=2 x[('b', 2)]=1 x[('c', 3)]=0
// derivation: enumeration of every integer point (oracles/enumerated_tuples.py)
// An array over a set of tuples given positionally in the data file, in the set's order.
tuple Item {
  string key;
  int size;
}
{Item} Slots = ...;
int dem[Slots] = ...;

dvar int x[Slots] in 0..2;

maximize sum(s in Slots) dem[s] * x[s];

subject to {
  room: sum(s in Slots) s.size * x[s] <= 4;
}
