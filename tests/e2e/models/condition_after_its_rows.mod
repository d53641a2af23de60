// expect: status=OPTIMAL objective=1
// derivation: by hand (oracles/by_hand_order.py)
// The rows of condition_before_its_rows stated before the condition: the same answer.
dvar float a in 0..50000;
dvar float c in 0..10;
dvar int k in 0..1;

maximize k;

subject to {
  a + c == 4.5;
  c == 2.2;
  (a <= 2) => (k == 0);
}
