// expect: status=OPTIMAL objective=13
// derivation: by hand (oracles/by_hand.py)
// No decision variables at all: the objective is a constant.
int a = 3;
int b = 4;

maximize a * b + 1;

subject to {
}
