// expect: status=OPTIMAL objective=13
// No decision variables at all: the objective is a constant.
int a = 3;
int b = 4;

maximize a * b + 1;

subject to {
}
