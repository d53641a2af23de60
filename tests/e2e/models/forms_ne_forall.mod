// expect: status=OPTIMAL objective=33
// derivation: enumeration of every integer point (oracles/enumerated_forms.py)
// Pairwise "!=" in a forall with a filter (an all-different over four slots in 1..4), with a
// slot excluded from one pair by data.
range R = 1..4;
int fixed[R] = [0, 3, 0, 0];
dvar int s[R] in 1..4;

maximize 4 * s[1] + 3 * s[2] + 2 * s[3] + s[4];

subject to {
  forall(i in R, j in R : i < j && !(i == 1 && j == 4)) s[i] != s[j];
  forall(i in R : fixed[i] > 0) s[i] == fixed[i];
}
