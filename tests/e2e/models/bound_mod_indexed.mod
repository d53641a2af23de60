// expect: status=OPTIMAL objective=3
// expect-solution: x_1=2 x_2=1
// derivation: by hand (oracles/by_hand.py)
// A bound that takes `mod` of data at the variable's named index: cap[i] mod 3 is data once i is
// known. 5 mod 3 = 2 and 7 mod 3 = 1, so x[1] <= 2, x[2] <= 1, and the sum is at most 3.
int cap[1..2] = [5, 7];
dvar int x[i in 1..2] in 0..cap[i] mod 3;

maximize sum(i in 1..2) x[i];
