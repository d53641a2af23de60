// expect: status=OPTIMAL objective=5
// expect-solution: b_1=1 b_2=0 b_3=1 k=1
// derivation: enumeration of every integer point (oracles/enumerated_small.py)
// Strict comparisons over booleans, an int dexpr and an integer variable, with constants on both
// sides.
dvar boolean b[1..3];
dvar int+ k;

dexpr int cnt = sum(i in 1..3) b[i];

maximize 3 * b[1] + 2 * b[2] + b[3] + k;

subject to {
  cnt < 3;
  k < cnt;
  b[1] + 1 > b[2] + 1;
}
