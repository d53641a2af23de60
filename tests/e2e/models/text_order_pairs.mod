// expect: status=OPTIMAL objective=206
// derivation: by hand (oracles/by_hand_conditions.py)
// Texts compare by their code points, as Python compares them: "10" < "9" < "B" < "b" < "é"
// (digits, capitals, small letters, then accented ones; "10" before "9"). With w = 1 for "b",
// 2 for "B", 4 for "10", 8 for "9" and 16 for "é":
//   y[j] >= the w of the texts below j: 0, 4, 4 + 8, 4 + 8 + 2, 4 + 8 + 2 + 1   -> 45
//   z[j] >= the w of the texts above j (i >= j && i != j): 27, 19, 17, 16, 0      -> 79, weighed 2
//   u[i][j] >= 1 where j > "9" and i > j: (b, B), (é, B), (é, b)                   ->  3
// 45 + 2 * 79 + 3 = 206.
{string} S = {"b", "B", "10", "9", "é"};
float w[S] = [1, 2, 4, 8, 16];
dvar float+ y[S] in 0..100;
dvar float+ z[S] in 0..100;
dvar float+ u[S][S] in 0..1;

minimize sum(j in S) (y[j] + 2 * z[j]) + sum(i in S, j in S) u[i][j];

subject to {
  forall(j in S) y[j] >= sum(i in S : i < j) w[i];
  forall(j in S) z[j] >= sum(i in S : i >= j && i != j) w[i];
  forall(i in S, j in S : j > "9" && i > j) u[i][j] >= 1;
}
