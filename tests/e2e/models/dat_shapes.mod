// expect: status=OPTIMAL objective=22
// expect-solution: x_ink_3=3 x_ink_7=0 x_pen_3=0 x_pen_7=4
// derivation: restatement in PuLP, solved by CBC (oracles/restated_a.py)
// Data file shapes: a keyed array of positional rows over an int set and a range, a positional
// 2-D array over a string set and an int set, a set of tuples with four fields (one given with
// field names), tuple fields as indices and as coefficients, and a parameter computed from data.
{string} Items = ...;
{int} Days = ...;
range Slots = ...;
int cap[Days][Slots] = ...;
float gain[Items][Days] = ...;
tuple Job { string item; int day; int need; float bonus; }
{Job} Jobs = ...;
int scale = ...;
float total = sum(d in Days, s in Slots) cap[d][s];

dvar int+ x[Items][Days];

maximize sum(i in Items, d in Days) gain[i][d] * x[i][d] + sum(j in Jobs) j.bonus * x[j.item][j.day];

subject to {
  forall(d in Days) room: sum(i in Items) x[i][d] <= cap[d][1] + cap[d][2];
  forall(j in Jobs) need: x[j.item][j.day] >= j.need;
  all: sum(i in Items, d in Days) x[i][d] <= total / scale;
}
