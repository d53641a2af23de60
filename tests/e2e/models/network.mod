// expect: status=OPTIMAL objective=48
// expect-solution: flow[('s', 'a', 2, 6)]=4.0 flow[('s', 'b', 5, 10)]=4.0 flow[('a', 'b', 1, 4)]=4.0 flow[('a', 't', 6, 5)]=0.0 flow[('b', 't', 2, 9)]=8.0
// derivation: restatement in PuLP, solved by CBC (oracles/restated_c.py)
// Min-cost flow over a network given as a set of tuples.
{string} Nodes = ...;
tuple Arc {
  string from;
  string to;
  float cost;
  float cap;
}
{Arc} Arcs = ...;
float supply[Nodes] = ...;

dvar float+ flow[Arcs];

minimize sum(a in Arcs) a.cost * flow[a];

subject to {
  forall(n in Nodes)
    conserve: sum(a in Arcs : a.from == n) flow[a] - sum(a in Arcs : a.to == n) flow[a] == supply[n];
  forall(a in Arcs)
    capacity: flow[a] <= a.cap;
}
