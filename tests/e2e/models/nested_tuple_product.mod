// expect: status=OPTIMAL objective=16
// expect-solution: z_1_(('s', 2), 1)=1 z_2_(('s', 2), 1)=2 z_1_(('t', 3), 2)=1 z_2_(('t', 3), 2)=2
// derivation: enumeration of every integer point (oracles/enumerated_tuples.py)
// A two-dimensional array over a range and a set of tuples with a tuple field, with coefficients
// read from fields of fields.
tuple A { string f; int c; }
tuple L { A a; int d; }
{L} Ls = {<<"s", 2>, 1>, <<"t", 3>, 2>};

dvar int z[1..2][Ls] in 0..2;

maximize sum(i in 1..2, l in Ls) (i * l.a.c - l.d) * z[i][l];

subject to {
  forall(l in Ls) sum(i in 1..2) z[i][l] <= 3;
}
