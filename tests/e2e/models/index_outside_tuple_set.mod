// expect-error: index_outside_tuple_set.mod:10:3: Not found: tuple-indexed variable or parameter 'f[('x', 'z')]'
// <"x", "z"> is no arc of A, the set f is declared over.
tuple arc { string a; string b; }
{arc} A = ...;
float c[A] = ...;
dvar float+ f[A];

minimize sum(e in A) c[e] * f[e];
subject to {
  f[<"x", "z">] >= 1;
}
