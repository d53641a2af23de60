// expect-error: strict_float.mod:7:3: Semantic Error: Strict comparison '<' over continuous variables or fractional coefficients cannot be stated exactly; use '<='
// x < 3 over a continuous x has no exact linear form: refused while the script is generated.
dvar float x;

minimize x;
subject to {
  x < 3;
  x >= 1;
}
