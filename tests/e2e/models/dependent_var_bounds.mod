// expect: status=OPTIMAL objective=-12.5
// expect-solution: x_1=-1 x_2=-2 x_3=-3 w_1_1=2 w_1_2=3 w_2_1=3 w_2_2=4 y[('a', -2, 1)]=-2 y[('b', 3, 3)]=3 z[('a', -2, 1)]=1 z[('b', 3, 3)]=3
// derivation: by hand (oracles/by_hand.py)
// Bounds of array elements that depend on the declaration's own index names: a negated index
// (-i..i), a two-dimensional i..i + j, and tuple fields (t.lo..t.hi) on integer and real arrays,
// one of them fixed.
tuple T { string n; int lo; int hi; }
{T} Ts = {<"a", -2, 1>, <"b", 3, 3>};

dvar int x[i in 1..3] in -i..i;
dvar int w[i in 1..2][j in 1..2] in i..i + j;
dvar float y[t in Ts] in t.lo..t.hi;
dvar int z[t in Ts] in t.lo..t.hi;

minimize sum(i in 1..3) x[i] - sum(i in 1..2, j in 1..2) w[i][j] + sum(t in Ts) (y[t] - z[t])
  + 8.5;
