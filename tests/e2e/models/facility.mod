// expect: status=OPTIMAL objective=27
// expect-solution: open_s1=0.0 open_s2=1.0 open_s3=0.0 assign_s1_c1=0.0 assign_s1_c2=0.0 assign_s1_c3=0.0 assign_s1_c4=0.0 assign_s2_c1=1.0 assign_s2_c2=1.0 assign_s2_c3=1.0 assign_s2_c4=1.0 assign_s3_c1=0.0 assign_s3_c2=0.0 assign_s3_c3=0.0 assign_s3_c4=0.0
// derivation: enumeration of every integer point (oracles/enumerated_small.py)
// Facility location: open facilities (fixed cost) and serve every customer from an open one.
{string} Sites = ...;
{string} Customers = ...;
float fixed[Sites] = ...;
float serve[Sites][Customers] = ...;

dvar boolean open[Sites];
dvar boolean assign[Sites][Customers];

minimize sum(s in Sites) fixed[s] * open[s]
       + sum(s in Sites, c in Customers) serve[s][c] * assign[s][c];

subject to {
  forall(c in Customers)
    served: sum(s in Sites) assign[s][c] == 1;
  forall(s in Sites, c in Customers)
    onlyOpen: assign[s][c] <= open[s];
}
