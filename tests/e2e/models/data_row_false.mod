// expect: status=INFEASIBLE
// derivation: by hand (oracles/by_hand.py)
// A row without decision variables that fails (3 >= 5) makes the model infeasible.
int n = 3;

dvar int x in 0..5;

maximize x;

subject to {
  n >= 5;
  x <= 4;
}
