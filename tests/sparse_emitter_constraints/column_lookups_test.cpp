// The rows of a model over a grid of columns are built from the columns' positions: a row with a
// continuous column never spells and looks up its columns' names, so the column index leaves the
// names of such a variable out of its hash table (at millions of columns, hashing them all cost a
// sixth of generation). Rows over integer columns alone are still stated on their lattice.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "harness.hpp"
#include "sparse_emitter/sparse_emitter.hpp"

namespace zelmar::sparse_emitter {
namespace {

// The generator after its columns, objective and rows are built, as generate_code builds them.
struct Built {
  Value ast, data;
  std::unique_ptr<SciPyCSCCodeGenerator> gen;
};

Built build(const std::string& mod, const std::string& dat) {
  Built b;
  std::tie(b.ast, b.data) = test_support::parse(mod, dat);
  b.gen = std::make_unique<SciPyCSCCodeGenerator>(b.ast, b.data);
  b.gen->_generate_data_declarations(b.data);
  b.gen->_build_variables();
  b.gen->_build_objective();
  b.gen->_build_constraints();
  return b;
}

struct LookupCase {
  const char* what;
  const char* mod;
};

const char* kData = "P = 3;\nM = 4;\ncost = [[1, 2, 3, 4], [5, 6, 7, 8], [9, 10, 11, 12]];\n";

const LookupCase kContinuous[] = {
    {"continuous columns",
     "int P = ...; int M = ...; range Ps = 1..P; range Ms = 1..M;\n"
     "float cost[Ps][Ms] = ...;\n"
     "dvar float+ ship[Ps][Ms];\n"
     "minimize sum(p in Ps, m in Ms) cost[p][m] * ship[p][m];\n"
     "subject to { forall(p in Ps) sum(m in Ms) 0.5 * ship[p][m] <= 10.25;\n"
     "  forall(m in Ms) sum(p in Ps) ship[p][m] >= 1; }\n"},
    {"integer columns beside a continuous one in each row",
     "int P = ...; int M = ...; range Ps = 1..P; range Ms = 1..M;\n"
     "float cost[Ps][Ms] = ...;\n"
     "dvar int+ ship[Ps][Ms]; dvar float+ slack[Ps];\n"
     "minimize sum(p in Ps, m in Ms) cost[p][m] * ship[p][m] + sum(p in Ps) slack[p];\n"
     "subject to { forall(p in Ps) sum(m in Ms) 0.5 * ship[p][m] - slack[p] <= 10.25; }\n"},
};

TEST(ColumnLookups, RowsWithAContinuousColumnLeaveTheGridOutOfTheHashTable) {
  for (const LookupCase& c : kContinuous) {
    SCOPED_TRACE(c.what);
    Built b = build(c.mod, kData);
    ASSERT_GE(b.gen->var_indices.size(), 12u);
    EXPECT_EQ(b.gen->var_indices.hashed(), 0u);
    EXPECT_FALSE(b.gen->b_ub.empty());
  }
}

TEST(ColumnLookups, RowsOverIntegerColumnsAloneAreStillStatedOnTheirLattice) {
  // 0.5 x[p][1] + 0.25 x[p][2] + 0.5 x[p][3] + 0.25 x[p][4] <= 1.3 over integers is, times 4,
  // 2 x[p][1] + x[p][2] + 2 x[p][3] + x[p][4] <= 5 (floor of 5.2).
  Built b = build(
      "int P = ...; int M = ...; range Ps = 1..P; range Ms = 1..M;\n"
      "float cost[Ps][Ms] = ...; float w[Ms] = ...;\n"
      "dvar int+ x[Ps][Ms];\n"
      "maximize sum(p in Ps, m in Ms) cost[p][m] * x[p][m];\n"
      "subject to { forall(p in Ps) sum(m in Ms) w[m] * x[p][m] <= 1.3; }\n",
      std::string(kData) + "w = [0.5, 0.25, 0.5, 0.25];\n");
  ASSERT_EQ(b.gen->b_ub, (std::vector<double>{5.0, 5.0, 5.0}));
  ASSERT_EQ(b.gen->A_ub.size(), 3u);
  for (std::size_t p = 0; p < 3; ++p) {
    for (std::int64_t m = 0; m < 4; ++m)
      EXPECT_EQ(b.gen->A_ub.at(p, static_cast<std::int64_t>(4 * p) + m), m % 2 == 0 ? 2.0 : 1.0)
          << "row " << p << ", column " << m;
  }
}

}  // namespace
}  // namespace zelmar::sparse_emitter
