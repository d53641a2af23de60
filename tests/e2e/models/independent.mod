// expect: status=OPTIMAL objective=13
// expect-solution: pick_1=0.0 pick_2=1.0 pick_3=0.0 pick_4=0.0 pick_5=1.0
// derivation: enumeration of every integer point (oracles/enumerated_small.py)
// Dependent ranges: items closer than three positions conflict; pick the heaviest conflict-free set.
int n = 5;
float w[1..n] = [3, 8, 2, 6, 5];

dvar boolean pick[1..n];

maximize sum(i in 1..n) w[i] * pick[i];

subject to {
  forall(i in 1..n, j in i+1..n : j - i <= 2)
    conflict: pick[i] + pick[j] <= 1;
}
