// expect: status=OPTIMAL objective=12.5
// expect-solution: x_1=1 x_2=4 x_3=3 y=2.5 z=-2
// derivation: restatement in PuLP, solved by CBC (oracles/restated_c.py)
// Variables without declared bounds bounded by rows alone: one element of an array by its own
// row, the others by scaled rows with fractional limits on integers (2x <= 3 gives x <= 1), rows
// written with the variable negated or on the right, and looser rows that change nothing.
dvar int x[1..3];
dvar float y;
dvar int z;

maximize sum(i in 1..3) x[i] + y - z;

subject to {
  x[2] <= 4;
  forall(i in 1..3 : i != 2) 2 * x[i] <= 2 * i + 1;
  forall(i in 1..3) -x[i] <= 10;
  -y >= -2.5;
  3 >= -z + 1;
  y >= -100;
  z <= 50;
}
