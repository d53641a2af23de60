// expect: status=OPTIMAL objective=9
// derivation: enumeration of every integer point (oracles/enumerated_small.py)
// Loops whose every statement asks nothing at some or all of their points: a true consequent, a
// false antecedent, an implication whose data antecedent holds nowhere. Only x[t] >= 1 and
// x[4] >= 3 (t > 3 holds at t = 4 alone) bind: 1 + 1 + 1 + 3 = 6, plus y = 3 from y >= 3.
range T = 1..4;
dvar int x[T] in 0..5;
dvar int y in 0..5;
minimize sum(t in T) x[t] + y;
subject to {
  forall(t in T) t > 3 => true;
  forall(t in T) false => x[t] >= 5;
  forall(t in T) t > 9 => x[t] >= 5;
  forall(t in T) {
    t > 3 => true;
    t < 0 => y >= 5;
  }
  forall(t in T) x[t] >= 1;
  forall(t in T) t > 3 => x[t] >= 3;
  y >= 3;
}
