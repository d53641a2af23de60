// expect: status=OPTIMAL objective=23
// expect-solution: y[(1, 2)]=1 y[(2, 5)]=3 y[(-1, 3)]=4 u_small_-1=3 u_small_0=1 u_large_-1=5 u_large_0=0
// derivation: restatement in PuLP, solved by CBC (oracles/restated_c.py)
// Data file forms: a keyed array with tuple keys, an array of tuples (one written with field
// names), bare words, a range with negative bounds, a keyed array of positional rows, a negative
// real in exponent form, and comments.
tuple Pair { int a; int b; }
tuple Spec { float width; string tag; }
{Pair} Pairs = ...;
{string} Boxes = ...;
Spec size[Boxes] = ...;
float w[Pairs] = ...;
range Wk = ...;
int dem[Boxes][Wk] = ...;
float big = ...;

dvar float+ y[Pairs];
dvar int+ u[Boxes][Wk];

minimize sum(p in Pairs) w[p] * y[p] + sum(b in Boxes, k in Wk) size[b].width * u[b][k];

subject to {
  forall(p in Pairs) link: y[p] >= p.b - p.a;
  forall(b in Boxes, k in Wk : size[b].tag == "hot") hot: u[b][k] >= dem[b][k];
  forall(b in Boxes, k in Wk : size[b].tag != "hot") cold: u[b][k] + big >= dem[b][k];
}
