// expect: status=OPTIMAL objective=13
// expect-solution: x_p=1 x_q=3 x_r=1
// derivation: enumeration of every integer point (oracles/enumerated_tuples.py)
// Elements of an array of tuples compared with each other and with a tuple written in the model
// (2 and 2.0 are the same value).
tuple Spec { float width; int height; }
{string} S = {"p", "q", "r"};
Spec specs[S] = ...;
dvar int x[S] in 0..3;
maximize sum(s in S) specs[s].height * x[s];
subject to {
  forall(s in S, t in S : s != t && specs[s] == specs[t]) x[s] + x[t] <= 2;
  forall(s in S : specs[s] == <2, 5>) x[s] <= 1;
  sum(s in S) specs[s].width * x[s] <= 20;
}
