// A model without decision variables: the objective is a constant, no solver call is needed.
int a = 3;
int b = 4;

maximize a * b + 1;

subject to {
}
