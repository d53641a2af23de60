// expect: status=OPTIMAL objective=2
// derivation: by hand (oracles/by_hand_logic.py)
// With n = 0 the disjunction holds whatever x is, the first condition holds for every x >= 0,
// and the second from x = 13925 on: both bonuses, at no cost. Scaled to whole numbers the first
// condition's rows reach 3.6e10, where default numerics have solved the model a bonus short.
dvar int x in 0..50000;
dvar int y in 0..1000;
dvar int n;

maximize -(2 * y) - 0.25 * n + (0.75947 * y + 0.39812 * x - 1.80755 * n > -355959.86661)
         + (0.000002 * x > 0.027848);

subject to {
  n >= 0;
  n <= 200000;
  0.761416 * y + 1.02678 * x <= 27011.584708 || 0.2325 * (n + 1) <= 0.2325;
}
