// expect: status=OPTIMAL objective=8
// derivation: enumeration of every integer point (oracles/enumerated_forms.py)
// Weighted sums of comparisons inside a forall over data, the sum filtered by the outer index.
{string} Shifts = ...;
{int} Staff = ...;
int skill[Staff] = ...;
int minskill[Shifts] = ...;
int first[Shifts] = ...;
dvar int h[Shifts][Staff] in 0..2;

minimize sum(s in Shifts, p in Staff) h[s][p];

subject to {
  forall(s in Shifts) sum(p in Staff : p >= first[s]) skill[p] * (h[s][p] >= 2) >= minskill[s];
}
