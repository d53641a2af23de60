// expect: status=OPTIMAL objective=-2
// derivation: enumeration of every integer point (oracles/enumerated_forms.py)
// Counts whose comparison does not depend on the loop variable: every instance counts the same
// condition, so their weights add up: 1 + 1 + 1 = 3, -1 + 0 + 1 = 0 and 1 + 2 + 3 = 6.
range R = 1..3;
dvar int y in 0..4;
dvar int z in 0..4;
dvar int w in 0..4;

minimize y - z - w;

subject to {
  sum(i in R) (y >= 2) >= 2;
  sum(i in R) (i - 2) * (z >= 1) == 0;
  sum(i in R) i * (w >= 1) <= 5;
}
