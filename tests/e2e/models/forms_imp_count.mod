// expect: status=OPTIMAL objective=9
// derivation: enumeration of every integer point (oracles/enumerated_forms.py)
// A count of comparisons as antecedent of an implication, and as its consequent.
range R = 1..3;
dvar int x[R] in 0..2;
dvar int y in 0..3;
dvar boolean b;
dvar int u[R] in 0..1;

maximize sum(i in R) x[i] + 2 * y + 3 * b - sum(i in R) u[i];

subject to {
  sum(i in R) (x[i] >= 1) >= 2 => y <= 1;
  b => sum(i in R) (u[i] >= 1) >= 2;
}
