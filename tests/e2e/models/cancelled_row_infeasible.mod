// expect: status=INFEASIBLE
// derivation: by hand (oracles/by_hand.py)
// Rows whose variables all cancel keep their constants: most hold, but one instance of a nested
// forall inside a labelled block (2 >= 3) cannot, so the model has no solution.
dvar int x in 0..5;
dvar float y in 0..2;
minimize x - y;
subject to {
  ok: x - x <= 1;
  same: 2 * y == y + y;
  block: forall(i in 1..3) {
    x - 2 * x + x >= -i;
    forall(j in 1..i : j == 2) gone: x + y - x - y + i >= j + 1;
  }
}
