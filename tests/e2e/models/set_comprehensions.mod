// expect: status=OPTIMAL objective=36
// expect-solution: x_2=1 x_4=2 x_6=1 x_8=1 s_b=2 s_a=0 s_c=3
// derivation: restatement in PuLP, solved by CBC (oracles/restated_c.py)
// Sets from comprehensions (one of them empty), a copy of a set, a string set with a repeated
// element, `i, j in S` with a filter, and min/max aggregates of data in a bound.
{int} Evens = {i | i in 1..8 : i mod 2 == 0};
{int} Copy = Evens;
{int} Big = {i | i in Copy : i > 4};
{string} Names = {"b", "a", "c", "a"};
{int} Empty = {i | i in Evens : i > 100};
float price[Names] = [3, 1, 2];
int lowest = min(i in Evens) i;
float dear = max(n in Names) price[n];

dvar int x[Evens] in 0..2;
dvar int z[Empty] in 0..5;
dvar float+ s[Names];

maximize sum(i in Evens) i * x[i] + sum(n in Names) price[n] * s[n] + sum(e in Empty) z[e];

subject to {
  forall(i, j in Evens : i < j) pairs: x[i] + x[j] <= 3;
  big: sum(i in Big) x[i] <= 2;
  forall(n in Names) cap: s[n] <= dear - price[n] + lowest;
  tot: sum(n in Names) s[n] <= 5;
  emp: sum(e in Empty) z[e] >= 0;
}
