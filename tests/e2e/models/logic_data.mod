// expect: status=OPTIMAL objective=7
// derivation: enumeration of every integer point (oracles/enumerated_logic.py)
// Conditions over data read from the data file, in forall blocks over a set.
{string} Tasks = ...;
int early[Tasks] = ...;
int late[Tasks] = ...;
dvar int start[Tasks] in 0..6;
dvar boolean rush[Tasks];

minimize sum(t in Tasks) start[t] + 2 * sum(t in Tasks) rush[t];

subject to {
  forall(t in Tasks) (start[t] >= early[t] || rush[t]);
  forall(t in Tasks) (rush[t] => start[t] <= late[t]);
  forall(s in Tasks, t in Tasks : s != t) (start[s] != start[t]) == true;
}
