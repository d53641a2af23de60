// The data section's range-bound evaluators and get_range_bounds.
#include <gtest/gtest.h>

#include <array>

#include "data_test_support.hpp"
#include "shared_types/errors.hpp"
#include "sparse_emitter/data_section.hpp"
#include "sparse_emitter/sparse_emitter.hpp"

namespace zelmar::sparse_emitter::data_testing {
namespace {

using data_section::BoundEvaluator;

// "<int>" for a result, "<Type>: <message>" for a failure.
std::string outcome(BoundEvaluator which, const Value& expr, const Value& data) {
  // Failures become text in the same column as results, so one expected string can pin either the
  // integer or the exact error type and message.
  try {
    return std::to_string(data_section::eval_range_bound(which, expr, data));
  } catch (const PyError& e) {
    return e.type_name() + ": " + e.what();
  }
}

// Pins where the four evaluators agree and where they differ. The differences lie in error type
// and wording, so merging the evaluators would change messages that are fixed here.
TEST(DataSectionBounds, EvaluatorsOnEveryKindOfNode) {
  // The real 5.7 shows that a looked-up value is truncated like a literal, giving 5. With k = 4,
  // the nested case 2 + 3 * k gives 14. The name m is left out on purpose for the KeyError row.
  const Value data = D({{"n", 5.7}, {"k", 4}});
  // A node kind that none of the evaluators accepts, used as the left operand of "%" to show which
  // fault is reported first.
  const Value uminus = D({{"type", "uminus"}, {"value", num(1)}});
  struct Case {
    const char* what;
    Value expr;
    // DriverLocal, ShapeCheck, TupleRange, EntryCheck
    std::array<std::string, 4> expected;
  };
  // Repeats one string for the rows on which all four evaluators agree; rows written with four
  // strings are those where they part.
  auto all = [](const std::string& s) { return std::array<std::string, 4>{s, s, s, s}; };
  // Two kinds of rounding meet here: the real -2.5 is cut toward zero to -2, while the quotient -7
  // / 2 is floored from -3.5 to -4. For unsupported nodes EntryCheck appends the node's printed
  // form, and DriverLocal gives its general message even for "%", where the others name the
  // operator.
  std::vector<Case> cases = {
      {"integer", num(3), all("3")},
      {"real truncated", num(2.9), all("2")},
      {"negative real truncated toward zero", num(-2.5), all("-2")},
      {"integer text", num("4"), all("4")},
      {"real text", num("4.5"), all("ValueError: invalid literal for int() with base 10: '4.5'")},
      {"name of a real", name("n"), all("5")},
      {"name not in the data", name("m"), all("KeyError: 'm'")},
      {"sum of a product", bin("+", num(2), bin("*", num(3), name("k"))), all("14")},
      {"difference", bin("-", num(10), num(4)), all("6")},
      {"floor quotient", bin("/", num(7), num(2)), all("3")},
      {"floor quotient of a negative", bin("/", num(-7), num(2)), all("-4")},
      {"division by zero", bin("/", num(7), num(0)),
       all("ZeroDivisionError: integer division or modulo by zero")},
      {"remainder is no division",
       bin("%", num(7), num(2)),
       {"Exception: Unsupported range bound expr",
        "Exception: Unsupported binop in range bound expr: %",
        "Exception: Unsupported binop in range bound expr: %",
        "Exception: Unsupported binop in range bound expr: %"}},
      {"an operand's fault comes before the operator's",
       bin("%", uminus, num(2)),
       {"Exception: Unsupported range bound expr", "Exception: Unsupported range bound expr",
        "Exception: Unsupported range bound expr",
        "Exception: Unsupported range bound expr: {'type': 'uminus', 'value': {'type': 'number', "
        "'value': 1}}"}},
      {"parentheses",
       D({{"type", "parenthesized_expression"}, {"expression", num(1)}}),
       {"Exception: Unsupported range bound expr", "Exception: Unsupported range bound expr",
        "Exception: Unsupported range bound expr",
        "Exception: Unsupported range bound expr: {'type': 'parenthesized_expression', "
        "'expression': {'type': 'number', 'value': 1}}"}},
      {"a bare integer",
       Value(3),
       {"Exception: Unsupported range bound expr", "TypeError: 'int' object is not subscriptable",
        "TypeError: 'int' object is not subscriptable",
        "TypeError: 'int' object is not subscriptable"}},
      {"a mapping without type",
       D({{"value", 3}}),
       {"Exception: Unsupported range bound expr", "KeyError: 'type'", "KeyError: 'type'",
        "KeyError: 'type'"}},
  };
  // The order must match the columns of expected, as the loop below pairs them by index.
  const BoundEvaluator members[4] = {BoundEvaluator::DriverLocal, BoundEvaluator::ShapeCheck,
                                     BoundEvaluator::TupleRange, BoundEvaluator::EntryCheck};
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.what);
    // The printed index tells which evaluator disagreed, 0 being DriverLocal.
    for (int m = 0; m < 4; ++m) EXPECT_EQ(outcome(members[m], tc.expr, data), tc.expected[m]) << m;
  }
}

// Fixes the order in which sources of bounds are consulted: expressions on the dimension, then the
// declaration, then range data, then an error.
TEST(DataSectionBounds, RangeBoundsOfADimension) {
  // Its 1..9 differs from the dimension's own 1..N with N = 4, so the expected (1, 4) can come
  // only from the dimension.
  Value decl_r = range_decl("R", num(1), num(9));
  Value decl_t = range_decl("T", num(2), num(5));
  struct Case {
    const char* what;
    Value decls;
    Value data;
    Value dim;
    std::string expected;
  };
  // Start 7 and end 8 are bare numbers rather than expression nodes, so the declared (2, 5) is
  // used. Range data converts its values, "2" to 2 and 5.9 to 5. In the last row the declared
  // bound 5 % 2 raises, and the usable 1..3 in the data must not hide that error.
  std::vector<Case> cases = {
      {"the dimension's own bounds win over the declaration", L({decl_r}), D({{"N", 4}}),
       range_dim("R", num(1), name("N")), "(1, 4)"},
      {"plain numbers on the dimension are ignored", L({decl_t}), D({}),
       D({{"type", "named_range_dimension"}, {"name", "T"}, {"start", 7}, {"end", 8}}), "(2, 5)"},
      {"range data when nothing is declared", L({}),
       D({{"T", D({{"type", "range_data"}, {"start", "2"}, {"end", 5.9}})}}), range_dim("T"),
       "(2, 5)"},
      {"nothing to go on", L({}), D({}), range_dim("T"),
       "SemanticError: Named range 'T' has no bounds."},
      {"nothing to go on, no name", L({}), D({}), D({{"type", "named_range_dimension"}}),
       "SemanticError: Named range 'None' has no bounds."},
      {"an unevaluable declared bound does not fall through to range data",
       L({range_decl("T", num(1), bin("%", num(5), num(2)))}),
       D({{"T", D({{"type", "range_data"}, {"start", 1}, {"end", 3}})}}), range_dim("T"),
       "Exception: Unsupported binop in range bound expr: %"},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.what);
    // Generator and run are built anew for each row, so nothing carries over between cases. The
    // generator is declared first and thus outlives the run built on it.
    SciPyCSCCodeGenerator gen(model(tc.decls), tc.data);
    data_section::DataSectionRun run(gen, gen.data_dict);
    std::string got;
    try {
      // The end comes back as written, not one past it: 1..4 gives 4.
      auto [s, e] = run.get_range_bounds(tc.dim);
      got = "(" + std::to_string(s) + ", " + std::to_string(e) + ")";
    } catch (const PyError& err) {
      got = err.type_name() + ": " + err.what();
    }
    EXPECT_EQ(got, tc.expected);
  }
}

}  // namespace
}  // namespace zelmar::sparse_emitter::data_testing
