// expect: status=OPTIMAL objective=20
// derivation: by hand (oracles/by_hand.py)
// forall blocks nested 22 deep, one forall of 25 iterators whose domains read the one before,
// and 22 levels that each hold a row and the next level: more loops than Python compiles in
// one body (20), so the script must still run.
range R = 1..2;
range S = 1..1;
dvar int x[R] in 0..5;
dvar int y in 0..10;
dvar int z in 0..10;

maximize sum(r in R) x[r] + y + z;

subject to {
  // x[i0] + i21 <= 5 + i1 for every i21 in 1..2: x[1], x[2] <= 4.
  forall(i0 in R) forall(i1 in S) forall(i2 in S) forall(i3 in S) forall(i4 in S) forall(i5 in S)
    forall(i6 in S) forall(i7 in S) forall(i8 in S) forall(i9 in S) forall(i10 in S) forall(i11 in S)
    forall(i12 in S) forall(i13 in S) forall(i14 in S) forall(i15 in S) forall(i16 in S) forall(i17 in S)
    forall(i18 in S) forall(i19 in S) forall(i20 in S) forall(i21 in R)
    x[i0] + i21 <= 5 + i1;
  // The tuples are the non-decreasing ones over 1..2; the least j0 + j24 is 2: y <= 5.
  forall(j0 in R, j1 in j0..2, j2 in j1..2, j3 in j2..2, j4 in j3..2, j5 in j4..2, j6 in j5..2, j7 in j6..2,
         j8 in j7..2, j9 in j8..2, j10 in j9..2, j11 in j10..2, j12 in j11..2, j13 in j12..2, j14 in j13..2, j15 in j14..2,
         j16 in j15..2, j17 in j16..2, j18 in j17..2, j19 in j18..2, j20 in j19..2, j21 in j20..2, j22 in j21..2, j23 in j22..2, j24 in j23..2)
    y <= 3 + j0 + j24;
  // Each level bounds z loosely; the innermost, with k0 = 2 (the guard), gives z <= 7.
  forall(k0 in R : k0 >= 2) {
    z <= 100;
    forall(k1 in S) {
      z <= 101;
      forall(k2 in S) {
        z <= 102;
        forall(k3 in S) {
          z <= 103;
          forall(k4 in S) {
            z <= 104;
            forall(k5 in S) {
              z <= 105;
              forall(k6 in S) {
                z <= 106;
                forall(k7 in S) {
                  z <= 107;
                  forall(k8 in S) {
                    z <= 108;
                    forall(k9 in S) {
                      z <= 109;
                      forall(k10 in S) {
                        z <= 110;
                        forall(k11 in S) {
                          z <= 111;
                          forall(k12 in S) {
                            z <= 112;
                            forall(k13 in S) {
                              z <= 113;
                              forall(k14 in S) {
                                z <= 114;
                                forall(k15 in S) {
                                  z <= 115;
                                  forall(k16 in S) {
                                    z <= 116;
                                    forall(k17 in S) {
                                      z <= 117;
                                      forall(k18 in S) {
                                        z <= 118;
                                        forall(k19 in S) {
                                          z <= 119;
                                          forall(k20 in S) {
                                            z <= 120;
                                            forall(k21 in S) {
                                              z <= 121;
                                              z <= 5 + k0;
                                            }
                                          }
                                        }
                                      }
                                    }
                                  }
                                }
                              }
                            }
                          }
                        }
                      }
                    }
                  }
                }
              }
            }
          }
        }
      }
    }
  }
}
