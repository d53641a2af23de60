// expect-error: this condition in the objective is not supported (line 5)
// A condition times a decision variable is no linear form.
dvar int q in 0..3;
dvar int r in 0..3;
maximize (q <= 1) * r;

subject to {
  q + r <= 4;
}
