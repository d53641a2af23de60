// expect: status=OPTIMAL objective=3
// expect-solution: x=3
// derivation: by hand (oracles/by_hand.py)
// Rows without decision variables that hold (data compared with data) change nothing; a row
// whose variable has a zero coefficient still bounds what is left.
int n = 3;

dvar int x in 0..5;

maximize x;

subject to {
  n >= 2;
  sum(i in 1..n) i == 6;
  n != 4;
  n < 4;
  x + 1 <= 4 + 0 * n;
}
