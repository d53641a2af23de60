// expect: status=OPTIMAL objective=0
// expect-solution: x_1=0 x_2=0 x_3=0
// derivation: by hand (oracles/by_hand_logic.py)
// A count of comparisons over continuous columns in a box of 10^6. x = 0 holds no x[i] >= 2, so
// the count is 0 <= 1; the objective is a sum of columns bounded below by 0, so 0 is the optimum,
// at x = 0 only. The false side of x[i] >= 2 is x[i] <= 2 - m, with the margin m read from the
// size of the comparison at its threshold (2: m = 1e-4), not from the box: a margin of 1e-5 of
// the box (10) read it as x[i] <= -8, which no x[i] in 0..10^6 fits, and the model as infeasible.
range R = 1..3;
dvar float x[R] in 0..1000000;

minimize sum(i in R) x[i];

subject to {
  sum(i in R) (x[i] >= 2) <= 1;
}
