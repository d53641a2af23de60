// expect: status=OPTIMAL objective=5
// expect-solution: x=5
// derivation: enumeration of every integer point (oracles/enumerated_tuples.py)
// A comprehension of tuples that selects nothing (no item has cap >= 2): the forall over it states
// no row, so x takes its upper bound 5 (read as Items, it would hold x <= 1).
tuple Item { int id; int cap; }
{Item} Items = {<1, 1>, <2, 1>};
{Item} Big = {t | t in Items : t.cap >= 2};
dvar int x in 0..5;

maximize x;

subject to {
  forall(o in Big) x <= o.cap;
}
