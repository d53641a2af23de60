// expect: status=OPTIMAL objective=16
// derivation: enumeration of every integer point (oracles/enumerated_forms.py)
// "!=" inside disjunctions and implications: as a disjunct, as an antecedent and as a consequent.
dvar int x in 0..4;
dvar int y in 0..4;
dvar int z in 0..4;
dvar boolean b;
dvar int u in 0..4;

maximize x + y + z + 3 * b + u;

subject to {
  x != 4 || y <= 1;
  (x != y || z == 1) == true;
  x != 3 => z <= 2;
  b => u != 4;
  u + z <= 6;
}
