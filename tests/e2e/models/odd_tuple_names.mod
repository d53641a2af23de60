// expect: status=OPTIMAL objective=6
// expect-solution: x[('a\nb', 'x\\y')]=1 x[('q"r', "'s'")]=2 y_1_('a\nb', 'x\\y')=1 y_2_('a\nb', 'x\\y')=1 y_1_('q"r', "'s'")=1 y_2_('q"r', "'s'")=0
// derivation: enumeration of every integer point (oracles/enumerated_tuples.py)
// Tuples whose text fields hold a line break, a backslash and both kinds of quotes index a
// one-dimensional and a two-dimensional array; tuples written in the model reach their columns.
tuple P { string a; string b; }
{P} Ps = {<"a\nb", "x\\y">, <"q\"r", "'s'">};

dvar int x[Ps] in 0..2;
dvar int y[1..2][Ps] in 0..1;

maximize sum(p in Ps) x[p] + sum(i in 1..2, p in Ps) y[i][p];

subject to {
  x[<"a\nb", "x\\y">] <= 1;
  y[2][<"q\"r", "'s'">] <= 0;
}
