// expect: status=OPTIMAL objective=-6
// derivation: enumeration of every integer point (oracles/enumerated_forms.py)
// An equality consequent is both of its inequalities: the objective pulls z1 up and z2 down,
// and at x - y = 1 both stay at 2.
dvar int x in 0..3;
dvar int y in 0..3;
dvar int z1 in 0..5;
dvar int z2 in 0..5;

maximize z1 - z2 - 6 * x + 6 * y;

subject to {
  x - y >= 1;
  x - y == 1 => z1 == 2;
  x == y + 1 => z2 == 2;
}
