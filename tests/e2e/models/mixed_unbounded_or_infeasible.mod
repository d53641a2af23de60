// expect: status=INFEASIBLE
// derivation: enumeration of every integer point (oracles/enumerated_tuples.py)
// No integers x, y have 1.2 <= x + y <= 1.8, so the model is infeasible, although r could grow
// without limit; HiGHS with presolve answers "unbounded or infeasible", and the script finds out
// which.
dvar int x in 0..5;
dvar int y in 0..5;
dvar float r;

maximize r;

subject to {
  r >= x - 1;
  x + y >= 1.2;
  x + y <= 1.8;
}
