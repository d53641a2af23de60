// expect: status=OPTIMAL objective=3
// expect-solution: a=1 b=1 c=0
// derivation: enumeration of every boolean point (oracles/enumerated_lattice.py)
// d = 2e-06 * (5a - 6) - 2e-06 * (1.25c - b) = 1e-05 a + 2e-06 b - 2.5e-06 c - 1.2e-05 is 0 only
// where 10a + 2b - 2.5c = 12 over booleans: a = b = 1, c = 0 (a = 0 leaves at most 2; c = 1 asks
// 2b = 4.5). There the condition weighs 3 and -c is 0; elsewhere the objective is at most 0.
// The coefficients the script computes (2e-06 * 5 is 9.999999999999999e-06) must still be read
// as the decimals they are, or the sum of their extremes falls a hair below 0 and the equality
// is taken for one that never holds.
int h = 6;
dvar boolean a;
dvar boolean b;
dvar boolean c;

maximize 3 * (0.000002 * (5 * a - b + b - h) == 0.000002 * ((2.5 * c - 2 * b) / 2)) - c;

subject to {
  a + b + c <= 3;
}
