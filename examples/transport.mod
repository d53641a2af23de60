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
