// expect: status=OPTIMAL objective=7
// derivation: enumeration of every integer point (oracles/enumerated_logic.py)
// Two jobs on one machine: one of them runs before the other (a disjunction of two comparisons);
// the second job also may not start at 2 or later unless the first one is done by then.
int d1 = 3;
int d2 = 4;
dvar int s1 in 0..10;
dvar int s2 in 0..10;
dvar int end in 0..20;

minimize end;

subject to {
  s1 + d1 <= s2 || s2 + d2 <= s1;
  end >= s1 + d1;
  end >= s2 + d2;
  (s2 >= 2 => s1 + d1 <= s2) == true;
}
