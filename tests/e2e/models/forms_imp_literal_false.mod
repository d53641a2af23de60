// expect: status=OPTIMAL objective=7
// derivation: enumeration of every integer point (oracles/enumerated_forms.py)
// An implication compared with false or 0 is false, and "!= false" makes it hold.
dvar int x in 0..4;
dvar int y in 0..4;
dvar boolean p;
dvar int z in 0..3;

maximize y - x + 2 * p + z;

subject to {
  (x <= 2 => y <= 1) == false;
  (p => z <= 1) == 0;
  (y >= 3 => x >= 4) != false;
}
