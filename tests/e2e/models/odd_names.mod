// expect: status=OPTIMAL objective=6
// expect-solution: x_é=0 x_'q'=0 x_{}=1 x_%s=1
// derivation: enumeration of every integer point (oracles/enumerated_tuples.py)
// Index texts with quotes, a backslash, a blank, a line break, a non-ASCII letter and format
// characters reach the script and the solution intact.
{string} S = {"a\"b", "c\\d", "e f", "é", "x\ny", "'q'", "{}", "%s"};

dvar int x[S] in 0..1;

maximize sum(s in S) x[s];

subject to {
  x["a\"b"] + x["é"] <= 1;
  x["a\"b"] >= 1;
  x["'q'"] == 0;
}
