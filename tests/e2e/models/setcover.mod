// expect: status=OPTIMAL objective=7
// expect-solution: choose_1=1.0 choose_2=0.0 choose_3=1.0 choose_4=0.0 choose_5=0.0
// derivation: enumeration of every integer point (oracles/enumerated_tuples.py)
// Set cover: choose the cheapest family of sets covering every element.
range Elements = 1..6;
range Sets = 1..5;
float price[Sets] = [3, 2, 4, 2.5, 3];
int covers[Sets][Elements] = [[1, 1, 0, 0, 0, 1],
                              [0, 1, 1, 0, 0, 0],
                              [0, 0, 1, 1, 1, 0],
                              [1, 0, 0, 1, 0, 0],
                              [0, 0, 0, 0, 1, 1]];

dvar boolean choose[Sets];

minimize sum(s in Sets) price[s] * choose[s];

subject to {
  forall(e in Elements)
    covered: sum(s in Sets) covers[s][e] * choose[s] >= 1;
}
