// expect: status=OPTIMAL objective=1
// derivation: enumeration of every integer point (oracles/enumerated_forms.py)
// Sides with negative bounds: the antecedents' big-M come from boxes below zero.
dvar int x in -3..3;
dvar int y in -2..4;
dvar int z in -4..-1;

maximize x + y + z;

subject to {
  x >= -1 => y <= -1;
  -x - z >= 4 => y >= 3;
  y + z == 1 => x <= -2;
}
