// expect: status=OPTIMAL objective=-1
// derivation: enumeration of every integer point (oracles/enumerated_forms.py)
// An implication compared with a truth value: "!= true" asks for the implication to be false
// (x >= 2 and y < 2); "== 1" asks for it to hold.
dvar int x in 0..4;
dvar int y in 0..4;
dvar int u in 0..4;
dvar int v in 0..4;

minimize x - y + u - v;

subject to {
  (x >= 2 => y >= 2) != true;
  (u <= 1 => v <= 1) == 1;
}
