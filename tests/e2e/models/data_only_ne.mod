// expect: status=INFEASIBLE
// derivation: by hand (oracles/by_hand.py)
// A model without decision variables whose only row, a '!=' of data, fails.
int a = 3;

minimize a;

subject to {
  a <= 4;
  a != 3;
}
