// expect-error: index_outside_set.mod:9:3: Index ['q'] for 'd' is out of declared domain (q not in S)
// "q" is no element of S, the set d is declared over.
{string} S = ...;
float d[S] = ...;
dvar float+ x;

minimize x;
subject to {
  x >= d["q"];
}
