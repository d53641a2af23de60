// expect: status=OPTIMAL objective=4
// expect-solution: x=4
// derivation: enumeration of every integer point (oracles/enumerated_tuples.py)
// A comprehension of tuples that selects nothing, as the index set of a variable: y has no
// column, its sums are 0 and its forall states no row, so x + 0 <= 4 gives 4 (read as Items,
// y[1] + y[2] = 4 would give 12).
tuple Item { int id; int cap; }
{Item} Items = {<1, 1>, <2, 1>};
{Item} Big = {t | t in Items : t.cap >= 2};
dvar int y[Big] in 0..3;
dvar int x in 0..5;

maximize x + sum(o in Big) 3 * y[o];

subject to {
  x + sum(o in Big) y[o] <= 4;
  forall(o in Big) y[o] >= 1;
}
