// expect: status=INFEASIBLE
// derivation: enumeration of every integer point (oracles/enumerated_answers.py)
// A small 0/1 model that HiGHS's presolve ended in a solve error. Times -20 the row reads
// 4a + 15s - 5 z32 = 20, with a = z11 + z21 + z31 in 0..3 and s = z12 + z22 in 0..2 (z32 keeps
// 1 - 0.75 = 0.25). s = 0 needs 4a = 20 or 25, beyond 4a <= 12; s = 1 needs 4a = 5 or 10, no
// multiple of 4; s = 2 needs 4a = -10 or -5, below 0: no point of the 64 holds the row.
dvar int z[1..3][1..2] in 0..1;
minimize z[3][1];
subject to { z[3][2] - sum(i in 1..3) sum(j in 1..2) (j == 1 ? 0.2 : 0.75) * z[i][j] == -1; }
