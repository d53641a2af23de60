// The constraint build's frame: flags, per-build state, the sparse block, refreshed column lines.
#include <gtest/gtest.h>

#include "sparse_emitter/sparse_emitter.hpp"
#include "test_support.hpp"

namespace zelmar::sparse_emitter {
namespace {

using testing::model;
using testing::num;

// Adds one column per name and grows the parallel tables together, so entry k of var_names,
// bounds, integrality and c describes the same column. Each column gets lower bound 0, no upper
// bound, flag 0 and cost 1.0; the non-zero cost lets the tests tell these columns from auxiliary
// ones, whose cost is 0.0.
void add_columns(SciPyCSCCodeGenerator& gen, const std::vector<std::string>& names) {
  // The integrality table is absent on a new generator, so it has to exist before the loop appends
  // to it.
  if (!gen.integrality) gen.integrality.emplace();
  for (const auto& n : names) {
    // The position is the size of var_names before the push, so this line has to come before the
    // push_back.
    gen.var_indices.set(n, static_cast<std::int64_t>(gen.var_names.size()));
    gen.var_names.push_back(n);
    gen.bounds.emplace_back();
    gen.bounds.back().lower = Value(0);
    gen.integrality->push_back(0);
    gen.c.push_back(1.0);
  }
}

// The whole text is compared, so the order of the lines is fixed too. The three columns show up in
// shape=(0, 3) even though there are no rows.
TEST(ConstraintBuild, NoConstraintsGivesEmptyListsAndShapes) {
  SciPyCSCCodeGenerator gen(model(Value::list(), "minimize", num(0)));
  add_columns(gen, {"x", "y", "z"});
  gen._build_constraints();
  std::vector<std::string> expected = {
      "# Constraints (sparse)",
      "from scipy.sparse import csr_matrix",
      "A_eq_rows = []",
      "A_eq_cols = []",
      "A_eq_data = []",
      "b_eq = []",
      "A_ub_rows = []",
      "A_ub_cols = []",
      "A_ub_data = []",
      "b_ub = []",
      "A_eq = csr_matrix((A_eq_data, (A_eq_rows, A_eq_cols)), shape=(0, 3)) if len(b_eq) > 0 else "
      "None",
      "A_ub = csr_matrix((A_ub_data, (A_ub_rows, A_ub_cols)), shape=(0, 3)) if len(b_ub) > 0 else "
      "None"};
  EXPECT_EQ(gen.scipy_code_lines, expected);
  EXPECT_TRUE(gen.A_eq.empty());
  EXPECT_TRUE(gen.A_ub.empty());
  // The flag was absent before the build and holds false afterwards, not an empty optional.
  EXPECT_EQ(gen._allow_symbolic_bool, std::optional<bool>(false));
  // An ASSERT, because the next line dereferences aux_created and must not run when it is absent.
  ASSERT_TRUE(gen._collected_lbs && gen._collected_ubs && gen.aux_created);
  EXPECT_TRUE(gen.aux_created->empty());
}

// Covers two ways for the build to stop: a constraint that is refused halfway and a model that has
// no constraint list. In both the symbolic flag has to end as the caller left it, since the
// generator can still be used after the exception.
TEST(ConstraintBuild, FlagRestoredAndLinesKeptWhenAConstraintFails) {
  // A forall block without iterators is refused by the dispatcher.
  Value inner =
      Value::dict({{"type", "constraint"}, {"op", "<="}, {"left", num(1)}, {"right", num(2)}});
  Value bad = Value::dict({{"type", "forall_constraint"}, {"constraint", inner}});
  SciPyCSCCodeGenerator gen(model(Value::list(), "minimize", num(0), Value::list({bad})));
  gen._allow_symbolic_bool = false;
  EXPECT_ANY_THROW(gen._build_constraints());
  EXPECT_EQ(gen._allow_symbolic_bool, std::optional<bool>(false));
  // Only the heading is there at the time of the failure; the import and the row lists appear only
  // in a build that gets through its constraints.
  EXPECT_EQ(gen.scipy_code_lines, std::vector<std::string>{"# Constraints (sparse)"});

  // This model has no "constraints" key, hence the KeyError. Starting from true shows that the old
  // value is put back: a build that merely wrote false on its way out would pass the first half of
  // the test but not this one.
  SciPyCSCCodeGenerator no_list(Value::dict({{"declarations", Value::list()}}));
  no_list._allow_symbolic_bool = true;
  EXPECT_THROW(no_list._build_constraints(), KeyError);
  EXPECT_EQ(no_list._allow_symbolic_bool, std::optional<bool>(true));
}

// Two builds on one generator treat their state differently: the collected bounds live on, while
// the auxiliary list starts afresh.
TEST(ConstraintBuild, SecondBuildKeepsCollectedBoundsAndResetsAuxList) {
  SciPyCSCCodeGenerator gen(model(Value::list(), "minimize", num(0)));
  add_columns(gen, {"x"});
  gen._build_constraints();
  // Planted between the builds. Finding 2.0 afterwards shows that the second build did not replace
  // the map.
  gen._collected_lbs->set("x", 2.0);
  gen.aux_created->push_back("stale");
  gen._build_constraints();
  EXPECT_EQ(*gen._collected_lbs->find("x"), 2.0);
  EXPECT_TRUE(gen.aux_created->empty());
}

// The column lines are written before the constraints, but the constraints can add columns, so the
// build has to rewrite the lines in place from the current tables. A line counts only when it
// starts at the left margin with the exact name and assignment.
TEST(ConstraintBuild, RewritesEveryUnindentedColumnLine) {
  SciPyCSCCodeGenerator gen(model(Value::list(), "minimize", num(0)));
  add_columns(gen, {"x", "y", "z"});
  // Makes y free on both sides, so the rewritten bounds line has to show None as a lower bound as
  // well.
  gen.bounds[1] = BoundPair{Value(), Value()};
  gen.scipy_code_lines = {"var_names = ['x', 'y', 'z']",
                          "bounds = [[0, None], [None, None], [0, None]]",
                          "integrality = [0, 0, 0]",
                          "c = [1.0, 1.0, 1.0]",
                          "  c = untouched",
                          "cX = untouched"};
  // Two auxiliary columns added after the lines were written, as the build's makers add them.
  ConstraintBuildState state(gen);
  // The auxiliary list must exist before its first use here; the two columns made next land at
  // positions 3 and 4 with bounds [0, 1] and flag 1.
  gen.aux_created.emplace();
  state._new_aux();
  state._new_aux();
  gen.c.pop_back();  // one entry short: the rewrite pads it
  gen._build_constraints();
  const auto& lines = gen.scipy_code_lines;
  EXPECT_EQ(lines[0], "var_names = ['x', 'y', 'z', '_baux0', '_baux1']");
  EXPECT_EQ(lines[1], "bounds = [[0, None], [None, None], [0, None], [0, 1], [0, 1]]");
  EXPECT_EQ(lines[2], "integrality = [0, 0, 0, 1, 1]");
  EXPECT_EQ(lines[3], "c = [1.0, 1.0, 1.0, 0.0, 0.0]");
  EXPECT_EQ(lines[4], "  c = untouched");
  EXPECT_EQ(lines[5], "cX = untouched");
  // The padding reaches the generator's own vector, not just the text.
  EXPECT_EQ(gen.c.size(), 5u);
  // The width of the matrix counts the auxiliary columns: 3 + 2 = 5.
  EXPECT_EQ(lines.back(),
            "A_ub = csr_matrix((A_ub_data, (A_ub_rows, A_ub_cols)), shape=(0, 5)) if len(b_ub) > 0 "
            "else None");
}

// The opposite of padding: three costs for one column are cut to the first, in the written line
// and in gen.c alike, so that c keeps one entry per column.
TEST(ConstraintBuild, LongObjectiveVectorIsCut) {
  SciPyCSCCodeGenerator gen(model(Value::list(), "minimize", num(0)));
  add_columns(gen, {"x"});
  gen.c = {1.0, 2.0, 3.0};
  gen.scipy_code_lines = {"c = [1.0, 2.0, 3.0]"};
  gen._build_constraints();
  EXPECT_EQ(gen.scipy_code_lines[0], "c = [1.0]");
  EXPECT_EQ(gen.c, std::vector<double>{1.0});
}

TEST(NewAux, AppendsAZeroOneColumn) {
  SciPyCSCCodeGenerator gen(model(Value::list(), "minimize", num(0)));
  add_columns(gen, {"x", "y", "z"});
  gen.aux_created.emplace();
  ConstraintBuildState state(gen);
  EXPECT_EQ(state._new_aux(), "_baux0");
  EXPECT_EQ(gen.var_names.size(), 4u);
  // Columns x, y and z hold positions 0 to 2, so the new one is at 3.
  EXPECT_EQ(*gen.var_indices.find("_baux0"), 3);
  EXPECT_EQ(gen.bounds.back(), zero_one_bounds());
  EXPECT_EQ(gen.integrality->back(), 1);
  EXPECT_EQ(gen.c.size(), 4u);
  EXPECT_EQ(gen.c.back(), 0.0);
  // The numbering counts every auxiliary column of the build, _ensure_aux_binary's too.
  EXPECT_EQ(gen._ensure_aux_binary("or_flag"), "or_flag");
  // The number is the count of auxiliary columns so far, not of earlier _baux names: _baux0 and
  // or_flag make two, so _baux1 is skipped.
  EXPECT_EQ(state._new_aux(), "_baux2");
  // Position 5 follows x, y, z, _baux0 and or_flag.
  EXPECT_EQ(*gen.var_indices.find("_baux2"), 5);

  SciPyCSCCodeGenerator bare(model(Value::list(), "minimize", num(0)));
  ConstraintBuildState bare_state(bare);
  // Works without any prepared table: neither integrality nor aux_created was set on this
  // generator.
  EXPECT_EQ(bare_state._new_aux(), "_baux0");
  EXPECT_EQ(*bare.integrality, std::vector<int>{1});
}

// Row index and right-hand side have to stay in step: b_eq[k] belongs to row k even when row k has
// no entries. The test also checks the order of entries within a row and the option to leave the
// index where it is.
TEST(RowProtocol, RowsTakeTheirIndexAndRightHandSideEvenWhenEmpty) {
  SciPyCSCCodeGenerator gen(model(Value::list(), "minimize", num(0)));
  add_columns(gen, {"x", "y"});
  ConstraintBuildState state(gen);
  RowBuilder cancelling = state.new_row();
  // The two terms on column 0 add up to 0 and leave no entry, yet the row still takes index 0 and
  // its right-hand side 5.0. That is why both stored entries below carry row index 1.
  cancelling.add(0, 1.0);
  cancelling.add(0, -1.0);
  state.append_eq_row(cancelling, 5.0);
  RowBuilder r = state.new_row();
  // Column 1 is added before column 0, but the stored entries come out in column order, 0 then 1.
  r.add(1, 2.0);
  r.add(0, -1.0);
  state.append_eq_row(r, 1.0);
  RowBuilder u = state.new_row();
  u.add(1, 1.0);
  // With advance=false the right-hand side is stored but ub_row_idx stays at 0, so the caller has
  // to move it on before the next row.
  state.append_ub_row(u, 3.0, /*advance=*/false);
  EXPECT_EQ(state.eq_row_idx, 2);
  EXPECT_EQ(state.A_eq_rows, (std::vector<std::int64_t>{1, 1}));
  EXPECT_EQ(state.A_eq_cols, (std::vector<std::int64_t>{0, 1}));
  EXPECT_EQ(state.A_eq_data, (std::vector<double>{-1.0, 2.0}));
  EXPECT_EQ(state.b_eq, (std::vector<double>{5.0, 1.0}));
  EXPECT_EQ(state.ub_row_idx, 0);  // left to the caller
  EXPECT_EQ(state.b_ub, std::vector<double>{3.0});
  // Addresses are compared, not contents: the state works on the generator's own caches, so
  // whatever it stores there outlives the state.
  EXPECT_TRUE(&state.comparison_truth_cache == &gen._comparison_truth_cache);
  EXPECT_TRUE(&state.subtree_var_cache == &gen._bool_subtree_cache);
}

}  // namespace
}  // namespace zelmar::sparse_emitter
