// expect: status=OPTIMAL objective=25
// derivation: enumeration of every integer point (oracles/enumerated_forms.py)
// The consequent's big-M must cover the whole sum (up to 30), not its largest term (10): with
// x = 1 the sum of the y is free.
range R = 1..3;
dvar int x in 0..2;
dvar int y[R] in 0..10;

maximize sum(i in R) y[i] - 5 * x;

subject to {
  x == 0 => sum(i in R) y[i] <= 1;
}
