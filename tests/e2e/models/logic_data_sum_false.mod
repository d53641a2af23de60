// expect: status=INFEASIBLE
// derivation: enumeration of every integer point (oracles/enumerated_logic.py)
// The sum of -3 over two elements is -6, so the comparison with -5 is false and the conjunction
// can hold at no point.
range L = 1..2;
dvar int x in 0..5;

maximize x;

subject to {
  (x >= 0 && (sum(i in L) -3 == -5) >= 1) != false;
}
