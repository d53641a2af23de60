// expect-error: Duplicate column name 'x_a_b_c'
// Two elements of a two-dimensional variable whose column names print alike (x["a_b"]["c"] and
// x["a"]["b_c"]) are refused rather than merged into one column.
{string} S = {"a", "a_b", "b_c", "c"};

dvar int x[S][S] in 0..1;

maximize x["a_b"]["c"] + 2 * x["a"]["b_c"];

subject to {
  x["a_b"]["c"] + x["a"]["b_c"] <= 1;
}
