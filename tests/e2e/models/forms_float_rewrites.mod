// expect: status=OPTIMAL objective=-3.9996
// derivation: by hand (oracles/enumerated_forms.py)
// Rewrites over continuous sides: "(x <= 2) == false" is x > 2, "!(y >= 5) == true" is y < 5,
// "u != v" over floats is u < v or u > v. A strict comparison over continuous sides holds with
// the margin 1e-4 (max(1e-4, 1e-6 times the size of its terms at the threshold)), so each of the
// four bounds the objective presses on is missed by 1e-4.
dvar float x in 0..10;
dvar float y in 0..10;
dvar float u in 0..4;
dvar float v in 0..4;
dvar float w in 0..10;

minimize x - y - u + w;

subject to {
  (x <= 2) == false;
  !(y >= 5) == true;
  u != v;
  v >= 4;
  w != 3;
  w >= 3;
  w <= 6;
}
