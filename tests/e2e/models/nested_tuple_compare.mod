// expect: status=OPTIMAL objective=7
// expect-solution: x[(('s', 't', 2), 1)]=0 x[(('t', 'u', 3), 2)]=2 x[(('s', 't', 2), 3)]=1
// derivation: enumeration of every integer point (oracles/enumerated_tuples.py)
// Tuples with a tuple field: whole tuples, tuple fields and fields of fields in filters.
tuple Arc { string from; string to; float cost; }
tuple Leg { Arc arc; int day; }
{Leg} Legs = {<<"s","t",2>, 1>, <<"t","u",3>, 2>, <<"s","t",2>, 3>};
dvar int x[Legs] in 0..3;
maximize sum(l in Legs) l.day * x[l];
subject to {
  forall(l in Legs : l.arc == <"s", "t", 2>) x[l] <= 1;
  forall(l in Legs, m in Legs : l != m && l.arc == m.arc) x[l] + x[m] <= 1;
  sum(l in Legs : l.arc.from == "t") x[l] <= 2;
  sum(l in Legs : l.arc != <"t", "u", 3.0>) x[l] <= 5;
}
