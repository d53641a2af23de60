// expect: status=INFEASIBLE
// derivation: enumeration of every integer point (oracles/enumerated_small.py)
// An integer variable whose declared box 0.2..0.8 holds no whole number: the model has no
// solution (its bounds are written as 1..0, a box that holds nothing), and y's bounds do not
// change that.
dvar int x in 0.2..0.8;
dvar int y in 0..3;

minimize x + y;

subject to {
  x + y >= 1;
}
