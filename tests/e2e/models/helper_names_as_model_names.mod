// expect: status=OPTIMAL objective=11
// derivation: enumeration of every integer point (oracles/enumerated_small.py)
// Model names that the scripts' helpers bind too (a decision variable row_room, a datum vstack,
// ...) keep both: a Gurobi script once rebound its variable row_room with the helper of that name.
// _ZmrState + print_point <= 2 gives 3 * 1 + 1 = 4 at most (0 + 2 = 2 without _ZmrState); the
// implication leaves row_room + unproven_note 5 + 1 = 6 or 4 + 3 = 7: the optimum is 4 + 7 = 11.
int vstack = 2;
dvar int row_room in 0..5;
dvar int unproven_note in 0..3;
dvar boolean _ZmrState;
dvar int print_point in 0..vstack;

maximize row_room + unproven_note + print_point + 3 * _ZmrState;

subject to {
  (unproven_note >= 2) => row_room <= 4;
  _ZmrState + print_point <= 2;
}
