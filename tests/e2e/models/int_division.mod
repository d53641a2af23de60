// expect: status=OPTIMAL objective=4
// expect-solution: x=7 y=-8 z=5
// derivation: by hand (oracles/by_hand.py)
// Integer quotient and remainder of negative data truncate toward zero (7 mod -3 is 1, 7 div -2
// is -3, -7 % 3 is -1, -8 div -3 is 2, -8 mod -3 is -2), and '/' of integers is a real.
int a = 7 mod -3;
int b = 7 div -2;
int c = -7 % 3;
int d = -8 div -3;
int e = -8 mod -3;
float f = 7 / 2;

dvar int x in -20..20;
dvar int y in -20..20;
dvar int z in -20..20;

maximize x + y + z;

subject to {
  x <= a * 10 + b;
  y <= c * 10 + d;
  z <= e + f * 2;
}
