// expect: status=OPTIMAL objective=18
// expect-solution: x_01=1 x_1=0 x_n=2 x_2=2
// derivation: enumeration of every integer point (oracles/enumerated_tuples.py)
// Keyed data over a set of texts whose elements read as numbers ("01", "1", "2") or name a
// parameter of the model ("n"): each key is the element itself, in one and two dimensions.
int n = 1;
{string} S = ...;
float c[S] = ...;
int d[S][1..2] = ...;

dvar int x[S] in 0..2;

maximize sum(s in S) (c[s] + d[s][2]) * x[s];

subject to {
  sum(s in S) x[s] <= 5;
  forall(s in S) x[s] <= d[s][1];
}
