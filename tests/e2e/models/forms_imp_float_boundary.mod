// expect: status=OPTIMAL objective=5
// derivation: by hand (oracles/enumerated_forms.py)
// Implications over continuous sides held exactly at their boundary: x >= 2.5 holds at x = 2.5,
// z > 1.5 does not hold at z = 1.5, and u == 0.5 holds at u = 0.5.
dvar float x in 0..5;
dvar float y in 0..3;
dvar float z in 0..5;
dvar float w in 0..3;
dvar float u in 0..2;
dvar float v in 0..3;

maximize y + w + v;

subject to {
  x == 2.5;
  z == 1.5;
  u == 0.5;
  x >= 2.5 => y <= 1;
  z > 1.5 => w <= 1;
  u == 0.5 => v <= 1;
}
