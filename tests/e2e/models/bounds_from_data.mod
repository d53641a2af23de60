// expect: status=OPTIMAL objective=13
// expect-solution: run_('a', 1, 2)_2=1 run_('b', 2, 4)_3=1 run_('c', 4, 4)_4=1 y_1=0 y_2=0 y_3=0 y_4=1
// derivation: restatement in PuLP, solved by CBC (oracles/restated_a.py)
// Iterator bounds read from data through earlier loop variables: tuple fields (t in j.first..j.last)
// and array elements (k in 1..len[i] - 1).
tuple Job { string name; int first; int last; }
{Job} Jobs = {<"a", 1, 2>, <"b", 2, 4>, <"c", 4, 4>};
range T = 1..4;
int len[T] = [2, 1, 4, 3];

dvar boolean run[Jobs][T];
dvar int y[T] in 0..1;

maximize sum(j in Jobs, t in j.first..j.last) (t + 1) * run[j][t] + sum(t in T) y[t];

subject to {
  forall(j in Jobs) once: sum(t in j.first..j.last) run[j][t] <= 1;
  forall(j in Jobs, t in T : t < j.first || t > j.last) off: run[j][t] == 0;
  forall(t in T) busy: sum(j in Jobs) run[j][t] <= 1;
  forall(i in T) short: sum(k in 1..len[i] - 1) y[k] <= 0;
}
