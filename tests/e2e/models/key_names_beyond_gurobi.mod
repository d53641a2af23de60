// expect: status=OPTIMAL objective=24
// derivation: by hand (oracles/by_hand.py)
// Keys that gurobipy cannot take as names: members of 253 and 300 characters (past Gurobi's
// limit of 255 once the name and its brackets are added), a line separator beside a bracket and
// a character outside the Basic Multilingual Plane, which gurobipy's own naming mangles. Every
// column must be solved and reported under its own key.
{string} S = {"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa",
              "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb",
              "x ]", " ", "😀", "café"};
range R = 1..2;
dvar int+ z[S] in 0..3;
dvar boolean w[S][R];

maximize sum(s in S) z[s] + sum(s in S, r in R) r * w[s][r];

subject to {
  forall(s in S) cap: z[s] + w[s][2] <= 3;
  forall(s in S) one: w[s][1] + w[s][2] <= 1;
}
