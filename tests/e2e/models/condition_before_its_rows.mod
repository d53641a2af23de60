// expect: status=OPTIMAL objective=1
// derivation: by hand (oracles/by_hand_order.py)
// c == 2.2 and a + c == 4.5 pin a at 2.3, stated after the condition that reads a: a <= 2 is
// false there, so k may be 1.
dvar float a in 0..50000;
dvar float c in 0..10;
dvar int k in 0..1;

maximize k;

subject to {
  (a <= 2) => (k == 0);
  a + c == 4.5;
  c == 2.2;
}
