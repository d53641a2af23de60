// expect: status=OPTIMAL objective=-3
// derivation: by hand (oracles/by_hand_logic.py)
// Whole pallets, six-decimal data and a bonus at a target. samples >= 0 and one bonus of 3 bound
// the objective below by -3; samples = 0 with full = 29272 reaches it: 0.895409 * 29272 =
// 26210.412... reaches the target 26209.580028 (29271 does not), and the implication then asks
// full >= 3.349986. Scaled to whole numbers (times 10^6) the target's rows reach 2.6e10 beside
// columns of 50001 values, where HiGHS skipped the bonus (0) in nearly every order of the rows.
int maxPallets = ...;  float fullT = ...;  float sampleT = ...;  float targetT = ...;
float bonus = ...;     float minLoad = ...;
dvar int samples in 0..maxPallets;
dvar int full in 0..maxPallets;
minimize samples - bonus * (fullT * full + sampleT * samples >= targetT);
subject to {
  samples <= 0 => full + 0.000007 * samples >= minLoad;
}
