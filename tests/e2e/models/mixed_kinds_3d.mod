// expect: status=OPTIMAL objective=20
// expect-solution: b[('a b', 1)]=1 b[("c'd", 2)]=1 b[('é"', -3)]=0 c_x y=1 c_q=0 z_2_q_("c'd", 2)=1 z_1_q_('a b', 1)=1 z_1_q_("c'd", 2)=0 z_1_x y_("c'd", 2)=0
// derivation: restatement in PuLP, solved by CBC (oracles/restated_c.py)
// Boolean arrays over a set of tuples and over a set of texts with blanks, quotes and a
// non-ASCII letter, and a three-dimensional array over a range, that text set and that tuple set.
tuple P { string a; int b; }
{P} Ps = {<"a b", 1>, <"c'd", 2>, <"é\"", -3>};
{string} S = {"x y", "q"};
float w[S] = [2, 1];
float v[S] = [1, 3];

dvar boolean b[Ps];
dvar boolean c[S];
dvar int z[1..2][S][Ps] in 0..1;

maximize sum(p in Ps) p.b * b[p] + sum(s in S) w[s] * c[s]
  + sum(i in 1..2, s in S, p in Ps) i * p.b * v[s] * z[i][s][p];

subject to {
  sum(s in S) c[s] <= 1;
  forall(i in 1..2) sum(s in S, p in Ps) z[i][s][p] <= 1;
  forall(s in S, p in Ps) sum(i in 1..2) z[i][s][p] <= 1;
}
