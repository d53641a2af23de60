// expect: status=OPTIMAL objective=23
// derivation: enumeration of every integer point (oracles/enumerated_forms.py)
// Implications in a forall whose filter excludes item 2: there x = 3 and y = 2 together.
{int} Items = ...;
int w[Items] = ...;
int t[Items] = ...;
dvar int x[Items] in 0..3;
dvar int y[Items] in 0..2;

maximize sum(i in Items) (x[i] + 2 * y[i]);

subject to {
  forall(i in Items : w[i] > 0) x[i] >= t[i] => y[i] == 0;
}
