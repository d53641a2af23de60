// expect: status=OPTIMAL objective=6
// derivation: enumeration of every integer point (oracles/enumerated_tuples.py)
// Filters that compare two loop variables over a set of tuples (whole tuples, not fields).
tuple Item {
  string key;
  int size;
}
{Item} Slots = {<"a", 1>, <"b", 2>, <"c", 3>};

dvar int x[Slots] in 0..2;

maximize sum(s in Slots) s.size * x[s];

subject to {
  forall(s in Slots)
    others: sum(t in Slots : t != s) x[t] <= 2;
  forall(s in Slots, t in Slots : s != t && s.size < t.size)
    pair: x[s] + x[t] <= 3;
}
