// expect: status=OPTIMAL objective=34
// derivation: by hand (oracles/by_hand.py)
// Bounds that fold data over the variables' named indices: mod of a tuple's field, div over a text
// set and a range, a max aggregate up to the index, and a second dimension left unnamed. With no
// rows each variable sits at its upper bound: x: 5 mod 3 + 7 mod 3 = 3; y: 9 div 1 + 9 div 2 +
// 4 div 1 + 4 div 2 = 19; z[i] <= max(k in 1..i) 2 k - i = i: 1 + 2 + 3 = 6; w[a][k] <= k: 2 * 3 = 6.
tuple Item { int id; int cap; }
{Item} Items = {<1, 5>, <2, 7>};
{string} S = {"a", "bb"};
int cap[S] = [9, 4];
dvar int x[t in Items] in 0..t.cap mod 3;
dvar int y[s in S][j in 1..2] in j div 2..cap[s] div j;
dvar int z[i in 1..3] in 0..max(k in 1..i) k * 2 - i;
dvar float w[1..2][k in 1..2] in -k mod 2..k;

maximize sum(t in Items) x[t] + sum(s in S, j in 1..2) y[s][j] + sum(i in 1..3) z[i] +
  sum(a in 1..2, k in 1..2) w[a][k];
