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
