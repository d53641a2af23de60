// Auxiliary columns, vector and row helpers, tuple-indexed names and the sum-term filter.
#include <gtest/gtest.h>

#include "sparse_emitter/sparse_emitter.hpp"
#include "test_support.hpp"

namespace zelmar::sparse_emitter {
namespace {

using testing::model;
using testing::num;

// Gives a generator without columns, integrality table or auxiliary list, so each test decides
// which of them exist beforehand.
SciPyCSCCodeGenerator make_generator() {
  return SciPyCSCCodeGenerator(model(Value::list(), "minimize", num(0)));
}

// Columns as the column builder leaves them: names, positions, bounds [None, None], flags 0, c 0.0.
void add_columns(SciPyCSCCodeGenerator& gen, const std::vector<std::string>& names) {
  // Must come before the loop, which appends through the optional.
  if (!gen.integrality) gen.integrality.emplace();
  for (const auto& n : names) {
    gen.var_indices.set(n, static_cast<std::int64_t>(gen.var_names.size()));
    gen.var_names.push_back(n);
    gen.bounds.push_back(BoundPair{Value(), Value()});
    gen.integrality->push_back(0);
    gen.c.push_back(0.0);
  }
}

// A name already in use gets a numbered suffix, starting at _1, and every parallel table grows by
// one entry for each new column.
TEST(AuxBinary, SuccessiveNamesAtTheNextPositions) {
  auto gen = make_generator();
  add_columns(gen, {"x", "y"});
  gen.aux_created.emplace();
  std::vector<std::string> got;
  for (int k = 0; k < 3; ++k) got.push_back(gen._ensure_aux_binary("xor_flag"));
  EXPECT_EQ(got, (std::vector<std::string>{"xor_flag", "xor_flag_1", "xor_flag_2"}));
  for (std::size_t k = 0; k < 3; ++k) {
    // x and y hold positions 0 and 1, so the k-th auxiliary column is at 2 + k.
    const std::size_t pos = 2 + k;
    EXPECT_EQ(*gen.var_indices.find(got[k]), static_cast<std::int64_t>(pos));
    EXPECT_EQ(gen.var_names[pos], got[k]);
    EXPECT_EQ(gen.bounds[pos], zero_one_bounds());
    EXPECT_TRUE(gen.bounds[pos].lower.is_int());  // written 0 and 1, not 0.0 and 1.0
    EXPECT_EQ((*gen.integrality)[pos], 1);
    EXPECT_EQ(gen.c[pos], 0.0);
  }
  // The auxiliary list records the names actually given, suffix included, in order of creation.
  EXPECT_EQ(*gen.aux_created, got);
}

// The suffix comes from a search for a free name, not from a counter. With or_flag and or_flag_2
// taken, the first call finds _1 free; the second finds the bare name, _1 and _2 taken and moves
// on to _3.
TEST(AuxBinary, FillsTheFirstGap) {
  auto gen = make_generator();
  add_columns(gen, {"or_flag", "or_flag_2"});
  EXPECT_EQ(gen._ensure_aux_binary("or_flag"), "or_flag_1");
  EXPECT_EQ(gen._ensure_aux_binary("or_flag"), "or_flag_3");
}

// Neither the integrality table nor the auxiliary list exists beforehand; the call makes both, so
// it can be used outside a constraint build.
TEST(AuxBinary, CreatesMissingTables) {
  auto gen = make_generator();
  EXPECT_EQ(gen._ensure_aux_binary("cmp_sum"), "cmp_sum");
  ASSERT_TRUE(gen.integrality.has_value());
  EXPECT_EQ(*gen.integrality, std::vector<int>{1});
  ASSERT_TRUE(gen.aux_created.has_value());
  EXPECT_EQ(*gen.aux_created, std::vector<std::string>{"cmp_sum"});
  EXPECT_EQ(gen.c, std::vector<double>{0.0});
}

// _add_variable keeps bounds in lower_bounds and upper_bounds and leaves bounds, c and integrality
// alone. After it, var_names is therefore longer than those tables, and code that relies on equal
// lengths must not assume they grew.
TEST(AddVariable, RecordsItsBoundsApartFromTheColumnTables) {
  auto gen = make_generator();
  EXPECT_EQ(gen._add_variable("y"), (std::pair<std::string, std::int64_t>{"y", 0}));
  // The name y is taken, so the second column becomes y_1. The given 2 stays an integer and None
  // stands for no upper bound; without arguments the bounds are 0.0 and 1.0.
  EXPECT_EQ(gen._add_variable("y", 2, Value()), (std::pair<std::string, std::int64_t>{"y_1", 1}));
  EXPECT_EQ(gen.var_names, (std::vector<std::string>{"y", "y_1"}));
  EXPECT_EQ(gen.lower_bounds, (std::vector<Value>{Value(0.0), Value(2)}));
  EXPECT_EQ(gen.upper_bounds, (std::vector<Value>{Value(1.0), Value()}));
  EXPECT_TRUE(gen.lower_bounds[0].is_float());
  EXPECT_TRUE(gen.bounds.empty());
  EXPECT_TRUE(gen.c.empty());
  EXPECT_FALSE(gen.integrality.has_value());
}

TEST(UpdateVector, AddSubtractOrStoreByOperator) {
  auto gen = make_generator();
  add_columns(gen, {"x", "y", "z"});
  CoefMap coefs;
  coefs.set("x", 2.0);
  // No column has this name; it is passed over without an error and without an effect.
  coefs.set("ghost", 9.0);
  coefs.set("z", -1.5);
  struct Case {
    std::optional<std::string> op;
    std::vector<double> expected;
  };
  // Starting from 1.0 with coefficients 2.0 and -1.5, "+" gives 3.0 and -0.5, and "-" gives -1.0
  // and 2.5. Without an operator the coefficient replaces the entry, and an operator other than
  // these two, such as "*", does the same instead of being refused.
  std::vector<Case> cases = {
      {std::string("+"), {3.0, 1.0, -0.5}},
      {std::string("-"), {-1.0, 1.0, 2.5}},
      {std::nullopt, {2.0, 1.0, -1.5}},
      {std::string("*"), {2.0, 1.0, -1.5}},
  };
  for (const auto& tc : cases) {
    // A fresh vector for each case, since the call changes it in place.
    std::vector<double> v = {1.0, 1.0, 1.0};
    gen._update_vector_from_coef_dict(coefs, v, tc.op);
    EXPECT_EQ(v, tc.expected);
  }
}

// Names are handled one after another and nothing is rolled back, so a caller that catches the
// error holds a partly updated vector.
TEST(UpdateVector, ShortVectorRaisesAfterEarlierNamesAreWritten) {
  auto gen = make_generator();
  add_columns(gen, {"x", "y", "z"});
  CoefMap coefs;
  coefs.set("x", 2.0);
  coefs.set("z", 5.0);
  // Two entries for three columns: x at position 0 fits, z at position 2 does not.
  std::vector<double> v = {0.0, 0.0};
  EXPECT_THROW(gen._update_vector_from_coef_dict(coefs, v, std::string("+")), IndexError);
  EXPECT_EQ(v, (std::vector<double>{2.0, 0.0}));
}

TEST(ConstraintRow, DenseRowOverAllColumns) {
  auto gen = make_generator();
  // The row has one entry per known column, so with no columns it is empty and not an error.
  EXPECT_TRUE(gen._make_constraint_row(CoefMap()).empty());
  add_columns(gen, {"x", "y", "z"});
  EXPECT_EQ(gen._make_constraint_row(CoefMap()), (std::vector<double>{0.0, 0.0, 0.0}));
  CoefMap coefs;
  coefs.set("z", 4.0);
  coefs.set("nope", 1.0);
  coefs.set("x", -1.0);
  // The entries follow column positions, not the order of the map: x gets -1.0 at 0, z gets 4.0 at
  // 2, y stays 0.0, and the unknown name is dropped.
  EXPECT_EQ(gen._make_constraint_row(coefs), (std::vector<double>{-1.0, 0.0, 4.0}));
}

// A name with a tuple index is read as a literal and written again in canonical form before the
// look-up, so spacing does not matter but the values do. There are three outcomes: a position, no
// position when the index is not a literal, and an error.
TEST(TupleIndexedName, FindsTheCanonicalColumn) {
  auto gen = make_generator();
  add_columns(gen, {"a", "x[(1, 2)]", "y[('a', 10.0)]", "z[5]"});
  struct Case {
    std::string vname;
    std::optional<std::int64_t> expected;  // nullopt with throws=false: no literal
    bool throws;
  };
  // "x[(1,2)]" becomes "x[(1, 2)]" and is found at position 1. "x[(a, b)]" holds names instead of
  // literals and gives nullopt, while "x[(1, 3)]" reads well but matches no column and throws. A
  // name without a parenthesised index throws too, even a plain "x".
  std::vector<Case> cases = {
      {"x[(1,2)]", 1, false},
      {"x[(1, 2)]]", 1, false},
      {"y[( 'a' ,10.0 )]", 2, false},
      {"z[(5)]", 3, false},  // (5) reads as the number 5
      {"x[(a, b)]", std::nullopt, false},
      {"x[1]", std::nullopt, true},
      {"x", std::nullopt, true},
      {"'x[(1, 2)]", std::nullopt, true},
      {"x[(1, 3)]", std::nullopt, true},
      {"y[('a', 10)]", std::nullopt, true},  // 10 and 10.0 name different columns
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.vname);
    if (tc.throws) {
      try {
        gen._resolve_tuple_index_varname(tc.vname);
        // Reached only when the call returns, so a missing exception is reported as a failure.
        ADD_FAILURE() << "no error";
      } catch (const SemanticError& e) {
        // The message quotes the name as the caller wrote it, not its canonical form.
        EXPECT_EQ(std::string(e.what()), "Variable '" + tc.vname + "' not found in environment.");
      }
    } else {
      EXPECT_EQ(gen._resolve_tuple_index_varname(tc.vname), tc.expected);
    }
  }
}

// Loop variables and index values are paired by position. The result is a new environment, so
// sibling terms of a sum do not see each other's bindings.
TEST(SumTermFilter, BindsLoopValuesIntoACopy) {
  auto gen = make_generator();
  Value env = Value::dict({{"outer", 7}, {"i", 0}});
  // No index constraint: every term counts.
  auto [env2, ok] =
      gen._should_include_sum_term({"i", "j", "k"}, Value::tuple({1, 2}), {}, env, Value(), num(0));
  EXPECT_TRUE(ok);
  // i changes from 0 to 1 and j is added; k has no value in the two-element index and stays
  // unbound without an error, while the outer name is carried over.
  EXPECT_EQ(env2, Value::dict({{"outer", 7}, {"i", 1}, {"j", 2}}));
  EXPECT_EQ(env, Value::dict({{"outer", 7}, {"i", 0}}));

  // A list value of a loop variable over a set of tuples is bound as a tuple.
  auto [env3, ok3] = gen._should_include_sum_term({"t"}, Value::tuple({Value::list({1, "a"})}),
                                                  {"t"}, Value::dict(), Value(), num(0));
  EXPECT_TRUE(ok3);
  // The third argument names the variables that run over tuple sets; t is among them, so its list
  // value is turned into a tuple.
  EXPECT_TRUE(env3.at("t").is_tuple());
  EXPECT_EQ(env3.at("t"), Value::tuple({1, "a"}));
}

// A constraint that evaluates to false drops the term, while one that cannot be evaluated keeps
// it. A mistake in an index constraint therefore shows up as extra terms in a sum, not as an
// exception.
TEST(SumTermFilter, IndexConstraintDecidesAndFailuresLetTheTermThrough) {
  auto gen = make_generator();
  struct Case {
    const char* what;
    Value index_constraint;
    bool expected;
  };
  std::vector<Case> cases = {
      {"constant true", num(1), true},
      {"constant false", num(0), false},
      {"boolean literal false", Value::dict({{"type", "boolean_literal"}, {"value", false}}),
       false},
      {"evaluation fails", Value::dict({{"type", "no_such_node"}}), true},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.what);
    auto [env2, ok] = gen._should_include_sum_term({"i"}, Value::tuple({3}), {}, Value::dict(),
                                                   tc.index_constraint, num(0));
    EXPECT_EQ(ok, tc.expected);
    // The bindings are returned even when the term is refused, so the flag has to be checked
    // before the environment is used.
    EXPECT_EQ(env2, Value::dict({{"i", 3}}));
  }
}

// Unlike a failed evaluation, an argument of the wrong kind does raise: an index that is a list
// and not a tuple, an environment that is None, and an index constraint given as text and not as a
// node.
TEST(SumTermFilter, WrongArgumentKinds) {
  auto gen = make_generator();
  EXPECT_THROW(
      gen._should_include_sum_term({"i"}, Value::list({1}), {}, Value::dict(), Value(), num(0)),
      TypeError);
  EXPECT_THROW(gen._should_include_sum_term({"i"}, Value::tuple({1}), {}, Value(), Value(), num(0)),
               TypeError);
  EXPECT_THROW(gen._should_include_sum_term({"i"}, Value::tuple({1}), {}, Value::dict(),
                                            Value("i > 1"), num(0)),
               TypeError);
}

}  // namespace
}  // namespace zelmar::sparse_emitter
