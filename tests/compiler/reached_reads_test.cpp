// What a model reads at the points its loops, filters and conditions reach: an index outside the
// declared domain of an array or a decision variable, an index computed with '/', a zero divisor
// and a strict comparison over a continuous variable are refused by both back ends alike, with
// the same message at the same statement, while the script is generated; reads that a filter or
// a condition keeps from being made are no fault.
#include <gtest/gtest.h>

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "platform/compiler/opl_compiler.hpp"
#include "shared_types/errors.hpp"

namespace zelmar::platform {
namespace {

struct Fault {
  const char* name;
  const char* model;
  const char* data;     // nullptr: no data file
  const char* message;  // the back end's text
  int line;
  int column;
  const char* shown_line;  // the model line as quoted
};

// Each message is the one the default back end gives for the fault; the place is the statement
// that reads it (the objective's keyword for the objective). The first point in loop order that
// reads outside is the one named.
const Fault kFaults[] = {
    // d[0] at t = 1.
    {"below_the_start",
     "float d[1..4] = [3, 1, 4, 9];\ndvar float+ make[1..4];\n"
     "minimize sum(t in 1..4) make[t];\nsubject to { forall(t in 1..4) make[t] >= d[t-1]; }\n",
     nullptr, "Index [0] for 'd' is out of declared domain (0 not in [1..4])", 4, 32,
     "subject to { forall(t in 1..4) make[t] >= d[t-1]; }"},
    // A decision variable names every index outside: i = 1 reads x[2][3], i = 2 reads x[3][4].
    {"variable_every_index",
     "dvar float+ x[1..2][1..3];\nminimize x[1][1];\n"
     "subject to { forall(i in 1..2) x[i+1][i+2] >= 1; }\n",
     nullptr, "Index [3, 4] for 'x' is out of declared domain (3 not in [1..2]; 4 not in [1..3])",
     3, 32, "subject to { forall(i in 1..2) x[i+1][i+2] >= 1; }"},
    // Data names the first index outside, one over a set before a range.
    {"data_set_before_range",
     "{string} S = {\"a\", \"b\"};\nfloat c[S][1..2] = [[1, 2], [3, 4]];\n"
     "dvar float+ x;\nminimize x;\nsubject to { x >= c[\"z\"][3]; }\n",
     nullptr, "Index ['z', 3] for 'c' is out of declared domain (z not in S)", 5, 14,
     "subject to { x >= c[\"z\"][3]; }"},
    // 3 is no element of S = {2, 4}: s = 2 reads x[3].
    {"set_of_integers",
     "{int} S = {2, 4};\ndvar float+ x[S];\nminimize sum(s in S) x[s];\n"
     "subject to { forall(s in S) x[s+1] >= 1; }\n",
     nullptr, "Index [3] for 'x' is out of declared domain (3 not in S)", 4, 29,
     "subject to { forall(s in S) x[s+1] >= 1; }"},
    // The arc <"y", "z"> reads c["z"]; N holds x and y.
    {"field_of_a_tuple",
     "tuple arc { string a; string b; }\n{arc} A = {<\"x\", \"y\">, <\"y\", \"z\">};\n"
     "{string} N = {\"x\", \"y\"};\nfloat c[N] = [1, 2];\ndvar float+ f[A];\n"
     "minimize sum(e in A) f[e];\nsubject to { forall(e in A) f[e] >= c[e.b]; }\n",
     nullptr, "Index ['z'] for 'c' is out of declared domain (z not in N)", 7, 29,
     "subject to { forall(e in A) f[e] >= c[e.b]; }"},
    // p[3] = 5 as an index of c over 1..4.
    {"data_as_index",
     "int p[1..3] = [1, 2, 5];\nfloat c[1..4] = [1, 2, 3, 4];\ndvar float+ x;\n"
     "minimize x;\nsubject to { forall(i in 1..3) x >= c[p[i]]; }\n",
     nullptr, "Index [5] for 'c' is out of declared domain (5 not in [1..4])", 5, 32,
     "subject to { forall(i in 1..3) x >= c[p[i]]; }"},
    // The last term of the sum reads d[5].
    {"inside_a_sum",
     "float d[1..4] = [3, 1, 4, 9];\ndvar float+ y;\nminimize y;\n"
     "subject to { y >= sum(t in 1..4) d[t+1]; }\n",
     nullptr, "Index [5] for 'd' is out of declared domain (5 not in [1..4])", 4, 14,
     "subject to { y >= sum(t in 1..4) d[t+1]; }"},
    // A filter reads d[0] at t = 1 before it decides.
    {"in_a_filter",
     "float d[1..4] = [3, 1, 4, 9];\ndvar float+ y;\nminimize y;\n"
     "subject to { forall(t in 1..4 : d[t-1] > 0) y >= 1; }\n",
     nullptr, "Index [0] for 'd' is out of declared domain (0 not in [1..4])", 4, 14,
     "subject to { forall(t in 1..4 : d[t-1] > 0) y >= 1; }"},
    // The filter passes t = 1 and t = 4 (d = 3 and 9): t = 4 reads d[5].
    {"past_a_filter",
     "float d[1..4] = [3, 1, 4, 9];\ndvar float+ make[1..4];\n"
     "minimize sum(t in 1..4) make[t];\n"
     "subject to { forall(t in 1..4 : d[t] > 2 && t != 3) make[t] >= d[t+1]; }\n",
     nullptr, "Index [5] for 'd' is out of declared domain (5 not in [1..4])", 4, 53,
     "subject to { forall(t in 1..4 : d[t] > 2 && t != 3) make[t] >= d[t+1]; }"},
    // j in i..4 reaches j = 4, which reads x[1][5].
    {"dependent_range",
     "dvar float+ x[1..4][1..4];\nminimize x[1][1];\n"
     "subject to { forall(i in 1..4, j in i..4) x[i][j+1] >= 1; }\n",
     nullptr, "Index [1, 5] for 'x' is out of declared domain (5 not in [1..4])", 3, 43,
     "subject to { forall(i in 1..4, j in i..4) x[i][j+1] >= 1; }"},
    {"in_the_objective",
     "float d[1..4] = [3, 1, 4, 9];\ndvar float+ y[1..4];\n"
     "minimize sum(t in 1..4) d[t-1] * y[t];\nsubject to { y[1] >= 1; }\n",
     nullptr, "Index [0] for 'd' is out of declared domain (0 not in [1..4])", 3, 1,
     "minimize sum(t in 1..4) d[t-1] * y[t];"},
    // A keyed set of tuples: <"x", "z"> is no arc.
    {"tuple_not_in_its_set",
     "tuple arc { string a; string b; }\n{arc} A = {<\"x\", \"y\">};\n"
     "float c[A] = [1];\ndvar float+ f[A];\nminimize sum(e in A) f[e];\n"
     "subject to { f[<\"x\", \"y\">] >= c[<\"x\", \"z\">]; }\n",
     nullptr, "Not found: tuple-indexed variable or parameter 'c[('x', 'z')]'", 6, 14,
     "subject to { f[<\"x\", \"y\">] >= c[<\"x\", \"z\">]; }"},
    // a[2] = 0 divides x at i = 2.
    {"zero_divisor",
     "float a[1..2] = [1, 0];\ndvar float+ x[1..2];\nminimize x[1];\n"
     "subject to { forall(i in 1..2) x[i] / a[i] >= 3; }\n",
     nullptr, "Division by zero", 4, 32, "subject to { forall(i in 1..2) x[i] / a[i] >= 3; }"},
    {"real_index",
     "float d[1..4] = [3, 1, 4, 9];\ndvar float+ x;\nminimize x;\n"
     "subject to { x >= d[4/2]; }\n",
     nullptr, "Semantic Error: Unsupported operator in index: /", 4, 14,
     "subject to { x >= d[4/2]; }"},
    // c[1] = 0 leaves x out of the row at i = 1; at i = 2 it keeps the coefficient 1.
    {"strict_over_a_continuous_variable",
     "float c[1..2] = [0, 1];\ndvar float x;\ndvar int y in 0..5;\nminimize y;\n"
     "subject to { forall(i in 1..2) c[i] * x + y < 3; }\n",
     nullptr,
     "Semantic Error: Strict comparison '<' over continuous variables or fractional coefficients "
     "cannot be stated exactly; use '<='",
     5, 32, "subject to { forall(i in 1..2) c[i] * x + y < 3; }"},
};

struct Case {
  std::string name;
  std::string solver;
  const Fault* fault;
};

std::vector<Case> on_both_back_ends() {
  std::vector<Case> out;
  for (const Fault& f : kFaults)
    for (const char* solver : {"scipy", "gurobi"})
      out.push_back({std::string(solver) + "_" + f.name, solver, &f});
  return out;
}

class ReachedReadFault : public ::testing::TestWithParam<Case> {};

TEST_P(ReachedReadFault, IsRefusedAtItsStatement) {
  const Fault& f = *GetParam().fault;
  std::optional<std::string> data;
  if (f.data) data = f.data;
  try {
    OPLCompiler().compile_model(f.model, data, GetParam().solver);
    FAIL() << "no error";
  } catch (const PyError& e) {
    EXPECT_EQ(std::string(e.message()), f.message);
    const std::string expected = "Model error at line " + std::to_string(f.line) + ", column " +
                                 std::to_string(f.column) + ": " + f.message + "\n    " +
                                 f.shown_line + "\n    " +
                                 std::string(static_cast<std::size_t>(f.column - 1), ' ') + "^";
    EXPECT_EQ(std::string(e.what()), expected);
  }
}

INSTANTIATE_TEST_SUITE_P(BothBackEnds, ReachedReadFault, ::testing::ValuesIn(on_both_back_ends()),
                         [](const auto& info) { return info.param.name; });

struct Accepted {
  const char* name;
  const char* model;
};

// Reads the loops reach only inside the declared domains: no refusal.
const Accepted kAccepted[] = {
    {"filter_above_the_start",
     "float d[1..4] = [3, 1, 4, 9];\ndvar float+ m[1..4];\nminimize m[1];\n"
     "subject to { forall(t in 1..4 : t > 1) m[t] >= d[t-1]; }\n"},
    {"condition_at_the_start",
     "float d[1..4] = [3, 1, 4, 9];\ndvar float+ m[1..4];\nminimize m[1];\n"
     "subject to { forall(t in 1..4) m[t] >= (t == 1 ? 0 : d[t-1]); }\n"},
    {"condition_at_the_end",
     "float d[1..4] = [3, 1, 4, 9];\ndvar float+ m[1..4];\nminimize m[1];\n"
     "subject to { forall(t in 1..4) m[t] >= (t < 4 ? d[t+1] : 0); }\n"},
    {"range_from_two",
     "dvar float+ s[1..4];\nminimize s[1];\n"
     "subject to { forall(t in 2..4) s[t] >= s[t-1]; }\n"},
    {"dependent_range",
     "int n = 4;\ndvar float+ x[1..n][1..n];\nminimize x[1][2];\n"
     "subject to { forall(i in 1..n, j in i+1..n) x[i][j] >= 1; }\n"},
    {"filter_on_data",
     "float d[1..4] = [3, 1, 4, 0];\ndvar float+ m[1..4];\nminimize m[1];\n"
     "subject to { forall(t in 1..4 : d[t] > 2) m[t] >= d[t+1]; }\n"},
    {"sum_filter",
     "float d[1..4] = [3, 1, 4, 9];\ndvar float+ y;\nminimize y;\n"
     "subject to { forall(s in 1..4) y >= sum(t in 1..s) d[s-t+1]; }\n"},
    {"empty_loop",
     "float d[1..4] = [3, 1, 4, 9];\ndvar float+ y;\nminimize y;\n"
     "subject to { forall(t in 1..0) y >= d[t-1]; }\n"},
    {"zero_divisor_not_reached",
     "float a[1..2] = [1, 0];\ndvar float+ x[1..2];\nminimize x[1];\n"
     "subject to { forall(i in 1..2 : a[i] != 0) x[i] / a[i] >= 3; }\n"},
    {"strict_coefficient_zero",
     "float c[1..2] = [0, 0];\ndvar float x;\ndvar int y in 0..5;\n"
     "minimize y;\nsubject to { forall(i in 1..2) c[i] * x + y < 3; }\n"},
};

struct AcceptedCase {
  std::string name;
  std::string solver;
  const char* model;
};

std::vector<AcceptedCase> accepted_on_both() {
  std::vector<AcceptedCase> out;
  for (const Accepted& a : kAccepted)
    for (const char* solver : {"scipy", "gurobi"})
      out.push_back({std::string(solver) + "_" + a.name, solver, a.model});
  return out;
}

class ReachedReadAccepted : public ::testing::TestWithParam<AcceptedCase> {};

TEST_P(ReachedReadAccepted, IsNoFault) {
  EXPECT_NO_THROW(OPLCompiler().compile_model(GetParam().model, std::nullopt, GetParam().solver));
}

INSTANTIATE_TEST_SUITE_P(BothBackEnds, ReachedReadAccepted, ::testing::ValuesIn(accepted_on_both()),
                         [](const auto& info) { return info.param.name; });

// The Gurobi script evaluates a condition from the left and stops where the left side decides, as
// the model means: the right side's read is not made there.
const Accepted kShortCircuits[] = {
    {"and",
     "float d[1..4] = [3, 1, 4, 9];\ndvar float+ m[1..4];\nminimize m[1];\n"
     "subject to { forall(t in 1..4 : t > 1 && d[t-1] > 2) m[t] >= 1; }\n"},
    {"or",
     "float d[1..4] = [3, 1, 4, 9];\ndvar float+ m[1..4];\nminimize m[1];\n"
     "subject to { forall(t in 1..4 : t == 1 || d[t-1] > 2) m[t] >= 1; }\n"},
};

class GurobiShortCircuit : public ::testing::TestWithParam<Accepted> {};

TEST_P(GurobiShortCircuit, ReadsTheRightSideOnlyWhereTheLeftDoesNotDecide) {
  EXPECT_NO_THROW(OPLCompiler().compile_model(GetParam().model, std::nullopt, "gurobi"));
}

INSTANTIATE_TEST_SUITE_P(Gurobi, GurobiShortCircuit, ::testing::ValuesIn(kShortCircuits),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zelmar::platform
