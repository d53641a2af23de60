// expect: status=INFEASIBLE
dvar float+ x;
dvar float+ y;

minimize x + y;

subject to {
  x + y <= 2;
  x + y >= 3;
}
