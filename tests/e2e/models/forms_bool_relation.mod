// expect: status=OPTIMAL objective=5
// derivation: enumeration of every integer point (oracles/enumerated_forms.py)
// Ordering of a 0/1 variable and a condition: v <= (x <= y) is "v implies x <= y", and
// w >= (...) is the converse; a 0/1 integer variable with bounds 0 and 1 equal to a condition.
dvar boolean v;
dvar boolean w;
dvar boolean u;
dvar int x in 0..4;
dvar int y in 0..4;
dvar int z in 0..4;

maximize 3 * v + x - y - 2 * w + z - 2 * u;

subject to {
  v <= (x <= y);
  w >= (x >= 3);
  (z >= 2) <= u;
  1 <= (x + z >= 2);
}
