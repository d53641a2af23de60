// expect: status=UNBOUNDED
// derivation: restatement in PuLP, solved by CBC (oracles/restated_c.py)
// A mixed-integer model whose free continuous column r grows without limit (r >= x - 1 is its only
// row); HiGHS with presolve answers "unbounded or infeasible", and the script finds out which.
dvar int x in 0..3;
dvar float r;

maximize x + r;

subject to {
  r >= x - 1;
}
