// expect: status=OPTIMAL objective=3
// expect-solution: x=3
// derivation: enumeration of every integer point (oracles/enumerated_tuples.py)
// A comprehension of tuples that selects nothing, summed over in a dexpr: load is 0, so
// load <= 1 holds at every x and x - load is at most 3 (read as Items, load = 2 x <= 1 leaves
// x = 0).
tuple Item { int id; int cap; }
{Item} Items = {<1, 1>, <2, 1>};
{Item} Big = {t | t in Items : t.cap >= 2};
dvar int x in 0..5;
dexpr int load = sum(o in Big) o.cap * x;

maximize x - load;

subject to {
  load <= 1;
  x <= 3;
}
