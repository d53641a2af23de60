// expect: status=OPTIMAL objective=16
// expect-solution: x_01=1 x_1=1 x_ 2=2 x_+4=0 x_007=1
// derivation: enumeration of every integer point (oracles/enumerated_tuples.py)
// A set of texts that read as numbers ("01" and "1" are two elements; " 2", "+4", "007") indexes
// data and variables through loop variables and text literals; no element is taken for another.
{string} S = {"01", "1", " 2", "+4", "007"};
float c[S] = [5, 1, 3, 2, 4];

dvar int x[S] in 0..2;

maximize sum(s in S) c[s] * x[s];

subject to {
  sum(s in S) x[s] <= 5;
  x["1"] >= 1;
  forall(s in S : c[s] >= 4) x[s] <= 1;
}
