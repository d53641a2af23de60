// expect: status=OPTIMAL objective=30
// derivation: by hand (oracles/by_hand_conditions.py)
// Three jobs named by texts on one machine; i < j takes each pair once ("cut" < "drill" <
// "paint"), and one job of each pair runs before the other. For a fixed order the earliest starts
// are best (the objective grows with every start), so the optimum is the best of the six orders:
// drill 0..3, cut 3..5, paint 5..9 weighs 2 * 3 + 3 * 5 + 1 * 9 = 30 (cut cannot start before 1).
{string} Jobs = {"drill", "cut", "paint"};
float p[Jobs] = [3, 2, 4];
float w[Jobs] = [2, 3, 1];
float r[Jobs] = [0, 1, 0];
dvar float+ s[Jobs] in 0..20;

minimize sum(j in Jobs) w[j] * (s[j] + p[j]);

subject to {
  forall(j in Jobs) s[j] >= r[j];
  forall(i, j in Jobs : i < j) s[i] + p[i] <= s[j] || s[j] + p[j] <= s[i];
}
