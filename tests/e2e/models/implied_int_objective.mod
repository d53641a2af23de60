// expect: status=OPTIMAL objective=11
// derivation: enumeration of every integer point (oracles/enumerated_implied.py)
// 0.5 * z == x + 1.5 pins z to the odd values 2x + 3. The objective's condition 0.3 * z <= 3
// (z <= 10) costs 20, so z = 11 is best. With the continuous margin (3 on 0.3 * z over the box of
// 10^6) the condition's false side starts at z = 20 only, and the optimum would be 21.
dvar int x in 0..500000;
dvar float z in 0..1000000;

minimize z + 20 * (0.3 * z <= 3);

subject to {
  0.5 * z == x + 1.5;
}
