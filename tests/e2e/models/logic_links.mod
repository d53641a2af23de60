// expect: status=OPTIMAL objective=23
// derivation: enumeration of every integer point (oracles/enumerated_logic.py)
// 0/1 variables tied to conditions: open[i] holds exactly when load[i] >= 3 (an equality link),
// and full is the equivalence of one link's variable with a conjunction, inside a conjunction.
range R = 1..3;
int cap[R] = [4, 3, 4];
dvar int load[R] in 0..4;
dvar boolean open[R];
dvar boolean full;

maximize sum(i in R) (3 * load[i] - 2 * open[i]) + 3 * full;

subject to {
  forall(i in R) open[i] == (load[i] >= 3);
  forall(i in R) load[i] <= cap[i];
  sum(i in R) load[i] <= 8;
  (full == (open[1] && open[3])) && load[2] >= 1;
}
