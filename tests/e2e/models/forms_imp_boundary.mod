// expect: status=OPTIMAL objective=12
// derivation: enumeration of every integer point (oracles/enumerated_forms.py)
// An implication with a non-strict antecedent binds at its boundary: at x = 3 the consequent
// holds, so the best point keeps x below 3.
dvar int x in 0..10;
dvar int y in 0..8;

maximize 2 * x + y;

subject to {
  x <= 3;
  x >= 3 => y <= 5;
}
