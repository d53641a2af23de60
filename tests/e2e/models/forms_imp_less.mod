// expect: status=OPTIMAL objective=6
// derivation: enumeration of every integer point (oracles/enumerated_forms.py)
// Antecedents with < and <= over sums: x < 3 leaves x = 3 free, u + v <= 2 binds at u + v = 2.
dvar int x in 0..6;
dvar int y in 0..6;
dvar int u in 0..3;
dvar int v in 0..3;
dvar int z in 0..4;

minimize x + y + 2 * z + u + v;

subject to {
  x < 3 => y >= 4;
  u + v <= 2 => z >= 3;
  x + u + v >= 1;
}
