// expect: status=OPTIMAL objective=4
// expect-solution: x=4
// derivation: enumeration of every integer point (oracles/enumerated_tuples.py)
// A comprehension of tuples that selects nothing, summed over in the objective: the sum is 0, so
// the objective is x, at most 4 (read as Items, it would be x - 22 x, best at x = 0).
tuple Item { int id; int cap; }
{Item} Items = {<1, 1>, <2, 1>};
{Item} Big = {t | t in Items : t.cap >= 2};
dvar int x in 0..5;

maximize x - sum(o in Big) (o.cap + 10) * x;

subject to {
  x <= 4;
}
