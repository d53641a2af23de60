// expect: status=OPTIMAL objective=-6.5
// derivation: enumeration of every integer point (oracles/enumerated_lattice.py)
// A count of strict comparisons with a decimal weight in a minimised objective.
range I = 1..4;
dvar int x[I] in 0..4;

minimize sum(i in I) 2.5 * (x[i] > 2) - sum(i in I) x[i];

subject to {
  sum(i in I) x[i] <= 9;
  x[1] + x[2] >= 5;
}
