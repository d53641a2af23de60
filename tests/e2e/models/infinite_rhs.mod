// expect: status=OPTIMAL objective=-3
// expect-solution: x=1 y=2
// derivation: by hand (oracles/by_hand.py)
// Right-hand sides that overflow to infinity: a bound or a row that can never bind holds, whatever
// side of the row the infinite number stands on.
float big = 1e308 * 10;

dvar float x in 0..big;
dvar float y;

maximize -x - y;

subject to {
  x >= 1;
  y >= 2;
  x + y <= big;
  -big <= y;
  y >= -big;
}
