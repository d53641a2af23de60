// expect-error: Strict comparison '<' over continuous variables or fractional coefficients cannot be stated exactly; use '<='
// A strict comparison of continuous variables has no exact linear form.
dvar float+ x;
dvar float+ y;

minimize x + y;

subject to {
  x < y;
}
