// expect: status=OPTIMAL objective=11
// derivation: enumeration of every integer point (oracles/enumerated_implied.py)
// u == x pins u to whole values and z == u + 3 then pins z: a count that no comparison holds
// leaves 8 < z < 12, so z = 11 at best. With the continuous margin (about 10 over the box) z
// would have to lie both 10 above 8 and 10 below 12, and the model would be infeasible.
dvar int x in 0..1000000;
dvar float u in 0..1000000;
dvar float z in 0..1000000;

maximize z;

subject to {
  u == x;
  z == u + 3;
  (z >= 12) + (z <= 8) == 0;
}
