// expect: status=OPTIMAL objective=1
// derivation: enumeration (oracles/enumerated_lattice.py)
// Times 10^6 the first comparison is 1314321 * x + 5 * y >= 65716050005, met with equality at
// (50000, 1); its rows reach 6.6e10, where a big-M that is not whole rounds their bound by 1e-5
// and the solver's absolute tolerance then cuts that point (y = 2 instead).
dvar int x in 49998..50000;
dvar int+ y in 0..999999;

minimize y;

subject to {
  (1.314321 * x + 0.000005 * y >= 65716.050005) + (0.000002 * x - 0.359205 * y < -91031.790825) >= 1;
}
