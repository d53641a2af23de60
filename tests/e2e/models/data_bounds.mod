// expect: status=OPTIMAL objective=22
// expect-solution: m_p=4 m_q=-1 m_r=3 f=4
// derivation: restatement in PuLP, solved by CBC (oracles/restated_a.py)
// Variable bounds from data per index (negative ones too) and from data elements, an equality
// row, a labelled forall block with a filter holding two rows, and a chain lo <= f <= hi.
{string} J = ...;
int lo[J] = ...;
int hi[J] = ...;
float wt[J] = ...;

dvar int m[j in J] in lo[j]..hi[j];
dvar float f in lo["p"]..hi["q"] - 0.5;

maximize sum(j in J) wt[j] * m[j] + f;

subject to {
  bal: sum(j in J) m[j] == 6;
  link: forall(j in J : wt[j] > 0) {
    m[j] >= lo[j] + 1;
    m[j] - f <= 2;
  }
  2 <= f <= 4;
}
