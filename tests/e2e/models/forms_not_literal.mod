// expect: status=OPTIMAL objective=14
// derivation: enumeration of every integer point (oracles/enumerated_forms.py)
// Negations of comparisons and of conjunctions compared with true and false, inside a forall
// with a filter over data.
range R = 1..4;
int cap[R] = [2, 0, 3, 1];
dvar int x[R] in 0..4;
dvar int y[R] in 0..4;

maximize sum(i in R) (x[i] + y[i]);

subject to {
  forall(i in R : cap[i] > 0) !(x[i] > cap[i]) == true;
  forall(i in R : cap[i] > 0) !(y[i] < 1 || y[i] > x[i]) == true;
  forall(i in R : cap[i] == 0) !(x[i] + y[i] <= 2) == false;
}
