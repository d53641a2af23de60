// expect-error: index_real_valued.mod:8:3: Semantic Error: Unsupported operator in index: /
// 4/2 is a real (2.0), not an integer index; an index is computed with + - * only.
float d[1..4] = [3, 1, 4, 9];
dvar float+ x;

minimize x;
subject to {
  x >= d[4/2];
}
