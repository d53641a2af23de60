// expect: status=OPTIMAL objective=15
// expect-solution: x=10 y=5
// derivation: enumeration of every integer point (oracles/enumerated_forms.py)
// An implication whose antecedent needs a 0/1 column of its own (x ranges across 3). x >= 3 leaves
// y <= 5, so at most 10 + 5 = 15; x <= 2 leaves y free, so at most 2 + 10 = 12. The optimum is 15,
// only at x = 10, y = 5.
dvar int x in 0..10;
dvar int y in 0..10;

maximize x + y;

subject to {
  x >= 3 => y <= 5;
}
