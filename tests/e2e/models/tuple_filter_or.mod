// expect: status=OPTIMAL objective=8
// expect-solution: f[('a', 'b', 3)]=1 f[('b', 'c', 2)]=2 f[('a', 'c', 4)]=0 f[('c', 'a', 1)]=1
// derivation: enumeration of every integer point (oracles/enumerated_tuples.py)
// Filters over tuple fields joined by '||' and '&&' that read the iterators of an enclosing
// forall, a '?:' on a text iterator in a right-hand side, and a forall over pairs of tuples.
tuple E { string u; string v; int w; }
{E} Es = {<"a", "b", 3>, <"b", "c", 2>, <"a", "c", 4>, <"c", "a", 1>};
{string} N = {"a", "b", "c"};
dvar int f[Es] in 0..2;
maximize sum(e in Es) e.w * f[e];
subject to {
  forall(n in N, m in N : n != m && !(n == "c" && m == "a"))
    pairs: sum(e in Es : (e.u == n && e.v == m) || (e.u == m && e.v == n)) f[e] <= 1 + (n == "a" ? 0 : 1);
  forall(n in N)
    bal: sum(e in Es : e.u == n) f[e] - sum(e in Es : e.v == n) f[e] <= 1;
  forall(e in Es, g in Es : e.w > g.w && e.u == g.u) dom: f[e] + f[g] <= 2;
}
