// The maps that keep a large build linear (the column index, the coefficient map of a linear form,
// the row under construction): each must behave exactly like the insertion-ordered map it stands
// in for, also past the size where it starts hashing, and must never answer from stale memory.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "shared_types/ordered_map.hpp"
#include "sparse_emitter/column_index.hpp"
#include "sparse_emitter/linear_coefs.hpp"
#include "sparse_emitter/sparse_rows.hpp"

namespace zelmar::sparse_emitter {
namespace {

// Keys run from x_0 upwards. The first test inserts numbers below 15000, which makes x_15000 the
// nearest key that must be absent.
std::string column(int i) { return "x_" + std::to_string(i); }

TEST(ColumnIndex, BehavesAsAnInsertionOrderedMapAtEverySize) {
  OrderedMap<std::string, std::int64_t> reference;
  ColumnIndex index;
  // Inserts, overwrites and repeated look-ups, through the sizes where the tables grow.
  for (int i = 0; i < 20000; ++i) {
    // 7919 shares no factor with 15000, so the first 15000 steps insert 15000 different keys in
    // scrambled order and the last 5000 come back to the first 5000. Step 15000 meets x_0 again
    // and overwrites its 0 with 15000; step 15001 is a get_or_insert and leaves the -1 of step 1
    // in place.
    const std::string key = column((i * 7919) % 15000);
    if (i % 5 == 0) {
      reference.set(key, i);
      index.set(key, i);
    } else {
      reference.get_or_insert(key, -i);
      index.get_or_insert(key, -i);
    }
    ASSERT_EQ(index.size(), reference.size());
    ASSERT_EQ(index.position(key), reference.position(key));
  }
  for (std::size_t p = 0; p < reference.size(); ++p) {
    ASSERT_EQ(index.entry(p), reference.entry(p));
    ASSERT_EQ(*index.find(reference.entry(p).first), reference.entry(p).second);
  }
  EXPECT_FALSE(index.contains("x_15000"));
  EXPECT_FALSE(index.contains("x"));
  EXPECT_EQ(index.find("y_1"), nullptr);
}

TEST(ColumnIndex, EraseClosesTheGapAndForgetsWhatWasFound) {
  ColumnIndex index;
  for (int i = 0; i < 40; ++i) index.set(column(i), i);
  // Both this look-up and remember(31) point at places behind x_3. Erasing x_3 moves them down by
  // one, so an index that trusted its memory would still answer 30 for x_30 instead of 29.
  ASSERT_EQ(index.position("x_30"), 30u);  // remembered
  index.remember(31);
  const std::uint64_t before = index.revision();
  EXPECT_TRUE(index.erase("x_3"));
  EXPECT_NE(index.revision(), before);
  EXPECT_FALSE(index.contains("x_3"));
  EXPECT_EQ(index.position("x_30"), 29u);
  EXPECT_EQ(index.position("x_31"), 30u);
  EXPECT_EQ(index.entry(3).first, "x_4");
  EXPECT_FALSE(index.erase("x_3"));
}

TEST(ColumnIndex, RevisionMarksChangesOfExistingEntriesOnly) {
  ColumnIndex index;
  index.set("a", 0);
  std::uint64_t r = index.revision();
  index.set("b", 1);  // appending keeps positions
  // The key is present, so its value 0 stays, the 7 is ignored and the revision does not move.
  index.get_or_insert("a", 7);
  EXPECT_EQ(index.revision(), r);
  index.set("a", 5);  // an overwrite
  EXPECT_NE(index.revision(), r);
  r = index.revision();
  ColumnIndex copy = index;  // another map, another revision
  EXPECT_NE(copy.revision(), r);
  EXPECT_EQ(copy.entry(0), (ColumnIndex::value_type{"a", 5}));
  index.clear();
  EXPECT_NE(index.revision(), r);
  EXPECT_TRUE(index.empty());
  EXPECT_FALSE(index.contains("a"));
}

TEST(ColumnIndex, PrefixTestNeverMissesAKey) {
  ColumnIndex index;
  index.set("ship_1_2", 0);
  index.set("my_cost_3", 1);
  index.set("_baux0", 2);
  index.set("plain", 3);
  // A true answer may be a false alarm, but a false one must be right. "my" is true because
  // my_cost_3 begins with "my_". "_baux0" is true although no key begins with "_baux0_", since the
  // text before the first underscore is all that is compared.
  EXPECT_TRUE(index.may_have_indexed_names("ship"));
  EXPECT_TRUE(index.may_have_indexed_names("my_cost"));
  EXPECT_TRUE(index.may_have_indexed_names("my"));
  EXPECT_TRUE(index.may_have_indexed_names("_baux0"));  // head ""
  EXPECT_TRUE(index.may_have_prefix("ship_"));
  // my_cost_3 holds "cost_" only in its middle, and "sh" is merely the start of the head "ship",
  // so neither counts as a match.
  EXPECT_FALSE(index.may_have_indexed_names("cost"));
  EXPECT_FALSE(index.may_have_indexed_names("plain"));  // no key begins with "plain_"
  EXPECT_FALSE(index.may_have_prefix("sh_"));
  // The version moves when a new head appears, which is when an earlier false can stop being true:
  // "cost" was false above and turns true once cost_1 is set.
  const std::uint64_t heads = index.heads_version();
  index.set("ship_9_9", 4);  // a known head
  EXPECT_EQ(index.heads_version(), heads);
  index.set("cost_1", 5);
  EXPECT_NE(index.heads_version(), heads);
  EXPECT_TRUE(index.may_have_indexed_names("cost"));
}

TEST(LinearCoefs, MergesAndOrdersAsAnOrderedMapPastTheScan) {
  OrderedMap<ColumnKey, double> reference;
  LinearCoefs coefs;
  for (int i = 0; i < 3000; ++i) {
    // Names and positions that read alike are different keys.
    ColumnKey key =
        i % 3 == 0 ? ColumnKey(static_cast<std::int64_t>(i % 97)) : ColumnKey(column(i % 211));
    // The keys are 97 positions and 211 names, 308 in all, so later steps mostly add to existing
    // entries. The sums are multiples of 0.5 and exact in a double, which allows the plain
    // equality checks below.
    reference.get_or_insert(key, 0.0) += 0.5 * i;
    coefs.get_or_insert(key, 0.0) += 0.5 * i;
  }
  ASSERT_EQ(coefs.size(), reference.size());
  std::size_t p = 0;
  for (const auto& [key, coef] : coefs) {
    EXPECT_EQ(key, reference.entry(p).first);
    EXPECT_EQ(coef, reference.entry(p).second);
    ++p;
  }
  EXPECT_NE(coefs.find(ColumnKey(std::int64_t{5})), nullptr);
  EXPECT_EQ(coefs.find(ColumnKey(std::string("5"))), nullptr);
}

TEST(LinearCoefs, KeepsTheHintOfTheFirstInsertionOfANameOnly) {
  LinearCoefs coefs;
  coefs.get_or_insert(ColumnKey(std::string("x_1")), 0.0, 4) += 1.0;
  coefs.get_or_insert(ColumnKey(std::string("x_1")), 0.0, 9) += 1.0;
  coefs.get_or_insert(ColumnKey(std::int64_t{2}), 0.0, 7) += 1.0;
  coefs.get_or_insert(ColumnKey(std::string("y")), 0.0) += 1.0;
  EXPECT_EQ(coefs.hint(0), 4u);
  EXPECT_EQ(coefs.hint(1), LinearCoefs::npos);  // a position needs no hint
  EXPECT_EQ(coefs.hint(2), LinearCoefs::npos);
  EXPECT_EQ(coefs.entry(0).second, 2.0);
}

TEST(RowBuilder, LongRowsAccumulateAsShortOnesDo) {
  const int n = 5000;
  RowBuilder row(n);
  OrderedMap<std::int64_t, double> reference;
  for (int k = 0; k < 4 * n; ++k) {
    // 37 shares no factor with 5000, so each pass of 5000 steps visits every column once and the
    // four passes revisit them in the same order. Column 37 comes up at k = 1, 5001, 10001 and
    // 15001 and collects -2 + 0 + 2 - 3 = -3.
    const std::int64_t col = (k * 37) % n;
    const double v = (k % 7) - 3.0;
    if (k % 11 == 0) {
      row.set(col, v);
      reference.set(col, v);
    } else {
      row.add(col, v);
      reference.get_or_insert(col, 0.0) += v;
    }
  }
  SparseRow expected;
  // Walking the columns upwards states two rules for finish(): entries come out sorted by column
  // whatever the order of insertion, and those within ROW_ENTRY_EPS of zero are left out.
  for (std::int64_t col = 0; col < n; ++col) {
    const double* v = reference.find(col);
    if (v && (*v > ROW_ENTRY_EPS || *v < -ROW_ENTRY_EPS)) expected.emplace_back(col, *v);
  }
  EXPECT_EQ(row.finish(), expected);
  EXPECT_EQ(row.get(37), *reference.find(37));
}

}  // namespace
}  // namespace zelmar::sparse_emitter
