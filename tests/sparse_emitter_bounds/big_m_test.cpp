// Big-M sizing of comparisons. A reified comparison d = lhs - rhs (truth column z, margin m <= 1
// for the strict side) is tied by rows of the forms d <= M(1 - z) and d >= m - Mz (and their
// mirror images), so M is valid exactly when M >= d and M >= m - d at every point the columns can
// take. The checks below enumerate every integer point of each box and require M >= |d| + 1
// there, which covers every such row; the box of a column is its bounds entry intersected with
// the bounds recorded for it, the two things the solved program enforces.
#include <cmath>
#include <limits>

#include "bounds_test_support.hpp"

namespace zelmar::sparse_emitter::bounds_test {
namespace {

const char* kColumns =
    "dvar int x;\n"
    "dvar int y;\n"
    "dvar int z;\n"
    "dvar boolean b;\n"
    "dvar float+ w[1..3];\n";

// Where a column's bounds come from: its bounds entry and what the constraint build recorded.
struct Box {
  std::string column;
  Value entry_lo, entry_hi;  // None: open
  Value rec_lo = Value(), rec_hi = Value();
};

struct BigMCase {
  const char* what;
  const char* comparison;              // one constraint over the columns above
  Value env;                           // None, or the loop bindings of the comparison's instance
  std::map<std::string, double> coef;  // lhs - rhs, worked out by hand
  double constant;
  std::vector<Box> boxes;  // every column with a non-zero coefficient, and any other to set
  double expected;         // M worked out by hand
};

std::unique_ptr<SciPyCSCCodeGenerator> generator_for(const std::string& comparison,
                                                     const std::vector<Box>& boxes) {
  auto gen =
      columns_of(std::string(kColumns) + "minimize x;\nsubject to {\n  " + comparison + ";\n}\n");
  // Bounds exactly as the case states them, whatever the column builder narrowed.
  for (std::size_t k = 0; k < gen->bounds.size(); ++k) gen->bounds[k] = BoundPair{Value(), Value()};
  set_bounds(*gen, "b", Value(0), Value(1));
  for (const Box& box : boxes) {
    set_bounds(*gen, box.column, box.entry_lo, box.entry_hi);
    record_bounds(*gen, box.column, box.rec_lo, box.rec_hi);
  }
  return gen;
}

long tighter_lo(const Value& a, const Value& b) {
  if (a.is_none()) return static_cast<long>(b.as_float());
  if (b.is_none()) return static_cast<long>(a.as_float());
  return static_cast<long>(std::max(a.as_float(), b.as_float()));
}
long tighter_hi(const Value& a, const Value& b) {
  if (a.is_none()) return static_cast<long>(b.as_float());
  if (b.is_none()) return static_cast<long>(a.as_float());
  return static_cast<long>(std::min(a.as_float(), b.as_float()));
}

TEST(BigM, ValidAtEveryPointOfTheBoxAndAsSmallAsTheBoundsAllow) {
  const BigMCase cases[] = {
      // d = x + 2y - 10 over x in [0, 5], y in [0, 3]: d in [-10, 1], M = max(10, 1, 11) + 1.
      {"recorded bounds",
       "x + 2*y <= 10",
       Value(),
       {{"x", 1}, {"y", 2}},
       -10,
       {{"x", Value(), Value(), 0, 5}, {"y", Value(), Value(), 0, 3}},
       12},
      {"bounds entries",
       "x + 2*y <= 10",
       Value(),
       {{"x", 1}, {"y", 2}},
       -10,
       {{"x", 0, 5}, {"y", 0, 3}},
       12},
      // x in [-2, 8] and [0, 20] is [0, 8]: d = x + 2y - 10 in [-10, 4], M = 14 + 1.
      {"entry and record intersected",
       "x + 2*y <= 10",
       Value(),
       {{"x", 1}, {"y", 2}},
       -10,
       {{"x", -2, 8, 0, 20}, {"y", 0, 3}},
       15},
      // d = -x over [2, 7]: [-7, -2], M = 7 + 1.
      {"negative coefficient",
       "-x <= 0",
       Value(),
       {{"x", -1}},
       0,
       {{"x", Value(), Value(), 2, 7}},
       8},
      // A column far outside [-1000, 1000] must widen M: d = x in [-5000, 4], M = 5004 + 1.
      {"wide bounds entry", "x <= 0", Value(), {{"x", 1}}, 0, {{"x", -5000, 4}}, 5005},
      // Only an upper bound recorded; the lower side comes from the entry: d = x in [-1500, 4].
      {"recorded upper side only",
       "x <= 0",
       Value(),
       {{"x", 1}},
       0,
       {{"x", -1500, Value(), Value(), 4}},
       1505},
      // A 0/1 column without recorded bounds is still 0/1: d = b - 1 in [-1, 0], M = 1 + 1.
      {"boolean column", "b >= 1", Value(), {{"b", 1}}, -1, {}, 2},
      // d = 3b - x - 2 over x in [0, 1200]: [-1202, 1], M = 1203 + 1.
      {"boolean and integer",
       "3*b - x >= 2",
       Value(),
       {{"b", 3}, {"x", -1}},
       -2,
       {{"x", 0, 1200}},
       1204},
      // d = x - y - z over x in [0, 3], y in [-2, 2], z in [1, 4]: [-6, 4], M = 10 + 1.
      {"columns on both sides",
       "x + y <= 2*y + z",
       Value(),
       {{"x", 1}, {"y", -1}, {"z", -1}},
       0,
       {{"x", 0, 3}, {"y", -2, 2}, {"z", 1, 4}},
       11},
      // x cancels (coefficient 0), so its open bounds do not matter: d = y - 3 in [-3, -1].
      {"a cancelled open column", "x + y <= x + 3", Value(), {{"y", 1}}, -3, {{"y", 0, 2}}, 4},
      // The instance i = 2 of forall(i in 1..3) w[i] <= i: d = w_2 - 2 over [0, 5]: [-2, 3].
      {"an instance under its environment",
       "forall(i in 1..3) w[i] <= i",
       Value::dict({{"i", 2}}),
       {{"w_2", 1}},
       -2,
       {{"w_2", 0, 5}},
       6},
  };
  for (const BigMCase& c : cases) {
    SCOPED_TRACE(c.what);
    auto gen = generator_for(c.comparison, c.boxes);
    Value comp = constraint_node(*gen, 0);
    if (comp.get("type") == Value("forall_constraint")) comp = comp.at("constraint");
    const double M = gen->_big_m_for_comparison(comp, c.env);
    EXPECT_DOUBLE_EQ(M, c.expected);

    std::vector<std::string> columns;
    std::vector<long> lo, hi;
    for (const auto& [column, coef] : c.coef) {
      columns.push_back(column);
      const BoundPair& entry =
          gen->bounds.at(static_cast<std::size_t>(*gen->var_indices.find(column)));
      Value rlo, rhi;
      if (gen->_collected_lbs) {
        if (const double* v = gen->_collected_lbs->find(column)) rlo = Value(*v);
      }
      if (gen->_collected_ubs) {
        if (const double* v = gen->_collected_ubs->find(column)) rhi = Value(*v);
      }
      lo.push_back(tighter_lo(entry.lower, rlo));
      hi.push_back(tighter_hi(entry.upper, rhi));
    }
    double worst = 0;
    for_each_point(lo, hi, [&](const std::vector<long>& p) {
      double d = c.constant;
      for (std::size_t k = 0; k < columns.size(); ++k) d += c.coef.at(columns[k]) * p[k];
      worst = std::max(worst, std::fabs(d) + 1);
    });
    EXPECT_GE(M, worst) << "M cuts off a point of the box";
  }
}

TEST(BigM, AnOpenSideFallsBackToTheDefaultButKeepsTheKnownSideCovered) {
  struct Case {
    const char* what;
    const char* comparison;
    std::vector<Box> boxes;
    double expected;
  };
  const Case cases[] = {
      // d = w_1 - 3e6 in [-3e6, inf): the z = 1 row needs M >= 1 + 3e6 on the known side.
      {"known side beyond the default", "w[1] <= 3000000", {{"w_1", 0, Value()}}, 3000001},
      // d = x + y - 5, both open.
      {"both sides open", "x + y <= 5", {}, BIG_M_DEFAULT},
      // d = 5b - w_1 in (-inf, 5].
      {"known side within the default", "5*b - w[1] <= 0", {{"w_1", 0, Value()}}, BIG_M_DEFAULT},
      // Finite but wider than the default: d = x in [0, 5e6], M = 5e6 + 1.
      {"finite range beyond the default", "x <= 0", {{"x", 0, 5000000}}, 5000001},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto gen = generator_for(c.comparison, c.boxes);
    EXPECT_DOUBLE_EQ(gen->_big_m_for_comparison(constraint_node(*gen, 0)), c.expected);
  }
}

TEST(BigM, SidesThatCannotBeEstimatedGiveTheDefault) {
  auto gen = generator_for("x <= 0", {{"x", 2, 9}});
  const Value x = name("x");
  struct Case {
    const char* what;
    Value comp;
    double expected;
  };
  const Case cases[] = {
      {"an unknown name on the left", constraint("<=", name("nowhere"), num(0)), BIG_M_DEFAULT},
      {"no left side", node({{"type", "constraint"}, {"op", "<="}, {"right", num(0)}}),
       BIG_M_DEFAULT},
      // d = x - 3 over [2, 9]: [-1, 6], M = 7 + 1.
      {"a plain number on the right", constraint("<=", x, Value(3)), 8},
      // A plain text on the right, or none, counts as 0: d = x in [2, 9], M = 9 + 1.
      {"a plain text on the right", constraint("<=", x, Value("abc")), 10},
      {"no right side", node({{"type", "constraint"}, {"op", "<="}, {"left", x}}), 10},
      // Both sides cancel: d = 0, M = 1; a ground comparison 5 == 5 likewise.
      {"x <= x", constraint("<=", x, x), 1},
      {"5 == 5", constraint("==", num(5), num(5)), 1},
      // 3 <= 5: d = -2, M = 2 + 1.
      {"3 <= 5", constraint("<=", num(3), num(5)), 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_DOUBLE_EQ(gen->_big_m_for_comparison(c.comp), c.expected);
    EXPECT_DOUBLE_EQ(gen->_big_m_for_comparison(c.comp, Value::dict()), c.expected);
  }
  EXPECT_EQ(error_of([&] { gen->_big_m_for_comparison(Value(5)); }),
            "TypeError: comp must be a dict, not int");
  EXPECT_EQ(error_of([&] { gen->_big_m_for_comparison(constraint("<=", x, num(0)), list({})); }),
            "TypeError: env must be a dict or None, not list");
}

}  // namespace
}  // namespace zelmar::sparse_emitter::bounds_test
