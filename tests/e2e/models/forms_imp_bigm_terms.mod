// expect: status=OPTIMAL objective=-15
// derivation: enumeration of every integer point (oracles/enumerated_forms.py)
// A consequent with coefficients of both signs: when the antecedent is false, 2 y1 - 3 y2 may
// reach -15, which a big-M sized from one term would cut.
dvar int x in 0..3;
dvar int y1 in 0..5;
dvar int y2 in 0..5;

minimize 2 * y1 - 3 * y2 + x;

subject to {
  x >= 2 => 2 * y1 - 3 * y2 >= 4;
}
