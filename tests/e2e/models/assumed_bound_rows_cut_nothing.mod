// expect: status=OPTIMAL objective=6760
// derivation: by hand (oracles/by_hand_logic.py)
// x[i] has no upper bound of its own, and interval propagation cannot find the one the rows imply
// (x[i] <= u[i] + 4 + 4i with u[i] <= x[i] / 2, so x[i] <= 8 + 8i): forty conditions rest on an
// assumed big-M, more than the search over their truth values takes. The LP of the other rows
// shows that none of those rows cuts a point of the model, so the solve's optimum is proved.
range R = 1..40;
dvar float+ x[R];
dvar float u[R];
dvar int y[R] in 0..1;

maximize sum(i in R) (x[i] - 3 * y[i]);

subject to {
  forall(i in R) x[i] >= 5 => y[i] == 1;
  forall(i in R) x[i] <= u[i] + 4 + 4 * i;
  forall(i in R) 2 * u[i] <= x[i];
}
