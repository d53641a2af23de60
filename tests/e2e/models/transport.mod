// expect: status=OPTIMAL objective=465
// expect-solution: ship_north_a=0.0 ship_north_b=20.0 ship_north_c=0.0 ship_south_a=10.0 ship_south_b=5.0 ship_south_c=15.0
// derivation: restatement in PuLP, solved by CBC (oracles/restated_c.py)
// Transportation: ship from two plants to three markets at least cost.
{string} Plants = ...;
{string} Markets = ...;
int supply[Plants] = ...;
int demand[Markets] = ...;
float cost[Plants][Markets] = ...;

dvar float+ ship[Plants][Markets];

minimize sum(p in Plants, m in Markets) cost[p][m] * ship[p][m];

subject to {
  forall(p in Plants)
    capacity: sum(m in Markets) ship[p][m] <= supply[p];
  forall(m in Markets)
    meet: sum(p in Plants) ship[p][m] >= demand[m];
}
