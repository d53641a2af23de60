// expect-error: integer overflow in '*'
// Integer data beyond 64 bits is refused with a clear error rather than wrapped around.
int a = 9223372036854775807;
int b = a * 2;

dvar int x in 0..5;

maximize x;

subject to {
  x <= b - a;
}
