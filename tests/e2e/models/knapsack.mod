// expect: status=OPTIMAL objective=31
// expect-solution: take_1=0.0 take_2=0.0 take_3=1.0 take_4=1.0 take_5=1.0 take_6=1.0
// derivation: enumeration of every integer point (oracles/enumerated_small.py)
// 0/1 knapsack with six items.
int n = ...;
range Items = 1..n;
int value[Items] = ...;
int weight[Items] = ...;
int capacity = ...;

dvar boolean take[Items];

maximize sum(i in Items) value[i] * take[i];

subject to {
  sum(i in Items) weight[i] * take[i] <= capacity;
}
