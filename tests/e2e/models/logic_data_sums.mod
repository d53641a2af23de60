// expect: status=OPTIMAL objective=9
// expect-solution: x=4 y=2 b=1
// derivation: enumeration of every integer point (oracles/enumerated_logic.py)
// Comparisons of data whose side is a sum are constants wherever they stand: inside and/or, as a
// count in arithmetic, in the objective. The sum of w is 7 and the sum of i is 6, so the rows
// read x <= 4, y <= 2 and b == (x >= 4), and the objective x + y + 2 * b + 4 - 3.
range L = 1..3;
int w[L] = [2, 0, 5];
dvar int x in 0..6;
dvar int y in 0..6;
dvar boolean b;

maximize x + y + 2 * b + 4 * (sum(i in L) w[i] == 7) - 3 * (sum(i in L) i > 5);

subject to {
  (x <= 4 && (sum(i in L) w[i] == 7) >= 1) != false;
  y <= 2 || (sum(i in L) w[i] >= 8);
  b == (x + (sum(i in L) i <= 5) >= 4);
}
