// expect: status=OPTIMAL objective=2
// expect-solution: x=0 y=0 z=1 w=-1
// derivation: enumeration of every integer point (oracles/enumerated_small.py)
// Declared bounds that float+ and int+ clip at zero, and fractional bounds on integer variables.
dvar float+ x in -3..5;
dvar int+ y in -4..2;
dvar int z in 0.5..3.7;
dvar int w in -2.5..-0.5;

minimize x + y + z - w;
