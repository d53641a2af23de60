// expect: status=OPTIMAL objective=2
// expect-solution: x_1=0 x_2=0 x_3=0 x_4=1 up_1=0 up_2=0 up_3=1
// derivation: enumeration of every integer point (oracles/enumerated_logic.py)
// Index expressions inside conditions: up[i] holds exactly when x rises from i to i + 1 (each i a
// comparison of its own columns), and a rise is never followed by a fall.
range R = 1..4;
dvar int x[R] in 0..2;
dvar boolean up[1..3];

maximize 3 * sum(i in 1..3) up[i] - sum(i in R) x[i];

subject to {
  forall(i in 1..3) up[i] == (x[i + 1] > x[i]);
  forall(i in 1..2) (up[i] => x[i + 2] >= x[i + 1]) == true;
  x[4] <= 1;
}
