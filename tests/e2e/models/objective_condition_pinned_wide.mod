// expect: status=OPTIMAL objective=1.5
// derivation: enumeration of every integer point (oracles/enumerated_lattice.py)
// A condition in the objective over z, pinned by its equality to a few odd values inside a box of
// 10^6: z < 4 holds at z = 1 (a margin taken from the box, 10, would read the condition as never
// true, optimum 0.5).
dvar float z in 0..1000000;
dvar int v in 0..6;

minimize 0.5 * z + 1 * (0.20111 * z < 0.80444);

subject to {
  z == 2 * v - 3;
}
