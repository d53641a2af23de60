// expect: status=OPTIMAL objective=14
// derivation: enumeration of every integer point (oracles/enumerated_forms.py)
// An equality antecedent forces its consequent exactly when it holds, whether the left side
// reaches the value from below (x1) or from above (x2).
dvar int x1 in 0..3;
dvar int x2 in 3..10;
dvar int y1 in 0..8;
dvar int y2 in 0..8;

maximize x1 + y1 + y2 - x2;

subject to {
  x1 == 3 => y1 <= 5;
  x2 == 3 => y2 <= 5;
}
