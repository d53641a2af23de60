// expect: status=OPTIMAL objective=15
// derivation: enumeration of every integer point (oracles/enumerated_forms.py)
// 0/1 variables as antecedents, standing alone and negated, with comparison consequents.
dvar boolean b;
dvar boolean c;
dvar int x in 0..5;
dvar int y in 0..5;
dvar int z in 0..4;

maximize 4 * b + x + 3 * c - y + 3 * z;

subject to {
  b => x <= 2;
  !c => y >= 3;
  c => z <= 1;
}
