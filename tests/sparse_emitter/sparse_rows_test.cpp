// Sparse rows: what a dense row keeps, and the row matrices kept after a build.
#include "sparse_emitter/sparse_rows.hpp"

#include <gtest/gtest.h>

#include "shared_types/errors.hpp"

namespace zelmar::sparse_emitter {
namespace {

TEST(RowBuilder, KeepsWhatADenseScanKeepsInColumnOrder) {
  RowBuilder row(5);
  row.add(3, 2.0);
  row.set(0, -1.0);
  row.add(3, 0.5);  // 2.5
  row.add(1, 4.0);
  row.add(1, -4.0);     // cancels: no entry
  row.set(4, 1e-12);    // exactly the threshold: dropped
  row.add(2, 1.5e-12);  // above it: kept
  row.add(-1, 1.0);     // Python indexing: the last column
  EXPECT_EQ(row.finish(), (SparseRow{{0, -1.0}, {2, 1.5e-12}, {3, 2.5}, {4, 1.0 + 1e-12}}));
  EXPECT_EQ(row.get(1), 0.0);
  EXPECT_EQ(row.get(3), 2.5);
}

TEST(RowBuilder, SetReplacesEarlierAdds) {
  RowBuilder row(2);
  row.add(1, 3.0);
  row.set(1, 1.0);
  row.add(1, 1.0);
  EXPECT_EQ(row.finish(), (SparseRow{{1, 2.0}}));
}

TEST(RowBuilder, PositionsOutsideTheRowAreIndexErrors) {
  RowBuilder row(2);
  EXPECT_THROW(row.add(2, 1.0), IndexError);
  EXPECT_THROW(row.set(-3, 1.0), IndexError);
  RowBuilder empty(0);
  EXPECT_THROW(empty.add(0, 1.0), IndexError);
  EXPECT_TRUE(empty.finish().empty());
}

TEST(SparseRowMatrix, FromTripletsLikeAssignmentsIntoADenseCopy) {
  // Rows 0..2 over 4 columns; row 1 has no entries; a repeated place keeps the later value.
  auto m = SparseRowMatrix::from_triplets(3, 4, {0, 0, 2, 2, 2}, {1, 3, 2, 0, 2},
                                          {5.0, -1.0, 7.0, 1.0, 9.0});
  ASSERT_EQ(m.size(), 3u);
  EXPECT_EQ(m.num_cols(), 4u);
  EXPECT_EQ(m.row(0), (SparseRow{{1, 5.0}, {3, -1.0}}));
  EXPECT_TRUE(m.row(1).empty());
  EXPECT_EQ(m.row(2), (SparseRow{{0, 1.0}, {2, 9.0}}));
  EXPECT_EQ(m.at(2, 2), 9.0);
  EXPECT_EQ(m.at(2, 1), 0.0);
  EXPECT_THROW(SparseRowMatrix::from_triplets(1, 2, {0}, {2}, {1.0}), IndexError);
}

TEST(SparseRowMatrix, AppendedRowsWidenTheMatrix) {
  SparseRowMatrix m;
  m.append_row({{0, 1.0}}, 2);
  m.append_row({{4, 2.0}}, 3);
  EXPECT_EQ(m.size(), 2u);
  EXPECT_EQ(m.num_cols(), 5u);
  EXPECT_EQ(m.at(1, 4), 2.0);
}

}  // namespace
}  // namespace zelmar::sparse_emitter
