// expect: status=OPTIMAL objective=14
// expect-solution: x=1 y=4 p=1 q=0
// derivation: enumeration of every integer point (oracles/enumerated_logic.py)
// Exclusive or of two comparisons, and of two 0/1 variables ("!=" between conditions).
dvar int x in 0..4;
dvar int y in 0..4;
dvar boolean p;
dvar boolean q;

maximize x + 3 * y + p + 2 * q;

subject to {
  (x <= 2) != (y <= 2);
  p != q;
  x + y <= 5;
  !q || y <= 2;
}
