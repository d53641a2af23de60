// expect: status=OPTIMAL objective=16
// expect-solution: f[('s', 'm', 3)]=2 f[('m', 't', 2)]=2 f[('s', 't', 1)]=1 g[(('s', 'm', 3), 1)]=0 g[(('m', 't', 2), 2)]=1 g[(('s', 't', 1), 1)]=1
// derivation: restatement in PuLP, solved by CBC (oracles/restated_c.py)
// A tuple type with a tuple field (l.arc.cap), variable bounds from a tuple field, a set of
// tuples filtered by a comprehension, and a tuple field as the index of another variable.
tuple Arc { string from; string to; int cap; }
tuple Leg { Arc arc; int day; }
{string} Nodes = {"s", "m", "t"};
{Arc} Arcs = {<"s", "m", 3>, <"m", "t", 2>, <"s", "t", 1>};
{Leg} Legs = {<<"s", "m", 3>, 1>, <<"m", "t", 2>, 2>, <<"s", "t", 1>, 1>};
{Arc} Wide = {a | a in Arcs : a.cap >= 2};
float price[Nodes] = [1, 2, 5];

dvar int f[a in Arcs] in 0..a.cap;
dvar int+ g[Legs];

maximize sum(a in Arcs) price[a.to] * f[a] - sum(l in Legs) l.day * g[l];

subject to {
  forall(n in Nodes : n != "s" && n != "t")
    bal: sum(a in Arcs : a.to == n) f[a] == sum(a in Arcs : a.from == n) f[a];
  forall(l in Legs) use: g[l] >= f[l.arc] - l.arc.cap + 1;
  wide: sum(a in Wide) f[a] <= 4;
}
