// expect-error: Unsupported operator in binop-with-sum: *
// A sum scaled by a number in front (`2 * sum(...)`) is refused with a clear error: a sum is
// lowered only as a term of a linear row, not as an operand of a product.
range R = 1..3;
int w[R] = [2, 3, 4];

dvar int x[R] in 0..3;

dexpr int total = sum(i in R) x[i];

maximize 2 * sum(i in R) w[i] * x[i] - total / 2;

subject to {
  cap: 3 * sum(i in R) x[i] <= 14;
  need: total * 3 >= 3;
  pair: 2 * sum(i in 1..2) x[i] <= 5;
  half: total / 2 <= 2.5;
}
