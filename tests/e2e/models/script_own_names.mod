// expect: status=OPTIMAL objective=22
// expect-solution: cmp_aux_0=3 implication_flag_c4=3 _zmr_box=1 model=4 cmp_b1_c1=1
// derivation: enumeration of every integer point (oracles/enumerated_small.py)
// Model columns named like the Gurobi script's own columns, flags and helpers: each keeps its
// own value, and the solution holds the model's columns alone. By hand: q = cmp_b1_c1 = 1 meets
// c5; cmp_aux_0 >= 3 earns 10; at 3, model = 4, implication_flag_c4 = 3, _zmr_box = 1 give 22,
// at 4 the flag is held to 2 and the best is 21.
dvar int cmp_aux_0 in 0..4;
dvar int implication_flag_c4 in 0..3;
dvar int _zmr_box in 0..2;
dvar int model in 0..5;
dvar int cmp_b1_c1 in 0..1;

maximize 10 * (cmp_aux_0 >= 3) + cmp_aux_0 + implication_flag_c4 + _zmr_box + model + cmp_b1_c1;

subject to {
  c1: cmp_aux_0 + model <= 7;
  c2: implication_flag_c4 + _zmr_box <= 4;
  c3: (model >= 3) => (_zmr_box <= 1);
  c4: (cmp_aux_0 >= 4) => (implication_flag_c4 <= 2);
  c5: (cmp_b1_c1 == 1) || (model <= 1);
}
