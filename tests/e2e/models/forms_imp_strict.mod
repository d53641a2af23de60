// expect: status=OPTIMAL objective=14
// derivation: enumeration of every integer point (oracles/enumerated_forms.py)
// A strict antecedent does not bind at its boundary: x = 3 leaves y free, x = 4 does not.
dvar int x in 0..10;
dvar int y in 0..8;

maximize 2 * x + y;

subject to {
  x <= 4;
  x > 3 => y <= 5;
}
