// Inline tuple sets and parameters, a dependent range, a filter, labels inside and outside loops.
tuple Arc { int from; int to; float cost; }
{Arc} Arcs = {<1, 2, 4.0>, <1, 3, 2.5>, <2, 3, 1.0>};
int n = 3;
float cap[1..n] = [2, 1.5, 3];
string tag = "a true b";
dvar float+ flow[Arcs];
dvar float+ s[1..n][1..n];
minimize sum(a in Arcs) a.cost * flow[a] - sum(i in 1..n, j in i+1..n) s[i][j];
subject to {
  forall(a in Arcs) arcCap: flow[a] <= cap[a.from];
  forall(a in Arcs : a.to == 3) into3: flow[a] >= 1;
  forall(i in 1..n, j in i+1..n) pair: s[i][j] <= i + j;
  total: sum(a in Arcs) flow[a] >= 2.5;
}
