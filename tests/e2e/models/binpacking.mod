// expect: status=OPTIMAL objective=2
// derivation: enumeration of every integer point (oracles/enumerated_small.py)
// Bin packing with three bins: minimise the bins used.
range Items = 1..5;
range Bins = 1..3;
int size[Items] = [6, 5, 4, 3, 2];
int cap = 10;

dvar boolean put[Items][Bins];
dvar boolean used[Bins];

minimize sum(b in Bins) used[b];

subject to {
  forall(i in Items) placed: sum(b in Bins) put[i][b] == 1;
  forall(b in Bins) fits: sum(i in Items) size[i] * put[i][b] <= cap * used[b];
}
