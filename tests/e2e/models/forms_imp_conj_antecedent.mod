// expect: status=OPTIMAL objective=6
// derivation: enumeration of every integer point (oracles/enumerated_forms.py)
// A conjunction as antecedent and a conjunction as consequent.
dvar int x in 0..3;
dvar int y in 0..3;
dvar int z in 0..3;
dvar boolean p;
dvar boolean q;

maximize x + y - 2 * z + 3 * p - q;

subject to {
  (x >= 2 && y >= 2) => z >= 3;
  p => (x <= 1 && q == 1);
}
