// Compiled sum plans: every script (or error) is the same as when each sum is evaluated term by
// term, and the plans are taken for the sums they cover.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "harness.hpp"
#include "shared_types/errors.hpp"
#include "sparse_emitter/linear_sum_plan.hpp"

namespace zelmar::sparse_emitter {
namespace {

using test_support::compile_script;

// The script, or the error's type and text.
std::string outcome(const std::string& mod, const std::optional<std::string>& dat) {
  // Script and error are folded into one string, so a single string comparison covers a model that
  // compiles and one that is refused. Only PyError is turned into text; another exception type
  // leaves this function and fails the test that called it.
  try {
    return compile_script(mod, dat);
  } catch (const PyError& e) {
    return e.type_name() + ": " + e.what();
  }
}

// One model, compiled with and without plans by the first test. The flags state what must hold
// besides equal outcomes, since two equal outcomes could also be two equal, unexpected errors.
struct PlanCase {
  const char* what;
  const char* mod;
  const char* dat;     // null: none
  // True demands that the plan counter rises during the second compile. False demands nothing of
  // the counter. It can be true together with fails: in the product-of-columns model the counter
  // must rise although the model ends in an error.
  bool planned;        // some sum of the model is covered by a plan
  // Defaults to false, so only the rows for refused models spell it out.
  bool fails = false;  // the model is refused (with the same error both ways)
};

// Small models, each built around one way a plan could drift from term-by-term evaluation. With
// repeated columns, sum(i in 1..4) (x[1] + x[i] + x[i] - x[i]) must come to 5 for x[1] and 1 for
// x[2] to x[4]. With extreme coefficients, 1e154 squared is 1e308 and still finite, and 1e-200
// squared underflows to zero, while 1e200 squared overflows and the model is refused.
const PlanCase kCases[] = {
    {"tables over ranges",
     "int P = 3; int M = 4; range Ps = 1..P; range Ms = 1..M;\n"
     "float cost[Ps][Ms] = ...; float cap[Ps] = ...;\n"
     "dvar float+ ship[Ps][Ms];\n"
     "minimize sum(p in Ps, m in Ms) cost[p][m] * ship[p][m];\n"
     "subject to { forall(p in Ps) sum(m in Ms) ship[p][m] <= cap[p];\n"
     "  forall(m in Ms) sum(p in Ps) ship[p][m] >= 1; }\n",
     "cost = [[1, 2.5, -3, 0], [4, 5, 6, 7], [1e-3, 2e10, 3, -0.5]];\ncap = [10, 20, 30];\n", true},
    {"loop variables in arithmetic, constants and division",
     "dvar float x[1..5]; dvar float y[1..5];\n"
     "minimize sum(i in 1..5) (i * x[i] - 2 * i + x[i] / 4 + 7) + sum(j in 1..5) -(3 * y[j] - j) / "
     "j;\n"
     "subject to { sum(i in 1..5) (i * x[i] - 0.1 * i) <= 3;\n"
     "  sum(i in 2..4) (x[i] / 3 - y[i] * 2 + 1.5) >= -2 + sum(k in 1..2) k; }\n",
     nullptr, true},
    {"a column repeated within and across terms",
     "dvar float+ x[1..4];\n"
     "minimize sum(i in 1..4) (x[1] + x[i] + x[i] - x[i]);\n"
     "subject to { sum(i in 1..3) (x[i] - x[i]) + sum(i in 1..3) x[2] <= 9;\n"
     "  sum(i in 1..4) (x[i] + x[5 - i]) == 4; }\n",
     nullptr, true},
    {"names bound outside the sum, scalars and literal indices",
     "int n = 3; float a = 2.5; range R = 1..n;\n"
     "dvar float+ y[R][R]; dvar float+ z;\n"
     "maximize sum(i in R) (a * y[i][2] - 0 * y[i][1]) + z;\n"
     "subject to { forall(p in R) sum(i in R) (a * y[p][i] + z + n) <= 10 * p;\n"
     "  forall(p in R) sum(i in R) y[i][p] * a >= p; z <= 4; }\n",
     nullptr, true},
    {"rows straight from the plan: vanishing, negative-zero and out-of-order terms, columns on "
     "both sides",
     "float w[1..4] = ...; dvar int x[1..4] in -5..5; dvar float y[1..4];\n"
     "minimize sum(i in 1..4) x[i];\n"
     "subject to { sum(i in 1..4) (w[i] * y[i] - x[i]) >= -3 + y[2];\n"
     "  sum(i in 1..4) (y[i] + 2 * x[i]) <= 7; sum(i in 1..4) w[i] * x[5 - i] >= -3;\n"
     "  forall(k in 1..2) sum(i in 1..4) (w[i] * 1e-13 * y[i] + k * x[i]) <= 2 * k + 0.5;\n"
     "  sum(i in 1..4) x[i] < 2.5; sum(i in 1..4) -0.0 * y[i] == 0;\n"
     "  sum(i in 1..3) (x[i] - 1) >= sum(j in 1..2) j; }\n",
     "w = [1, -0.0, 2.5, 0];\n", true},
    {"a column times a parameter or a constant, either way round, over a two-index table",
     "float w[1..3][1..2] = ...; dvar float x[1..3][1..2];\n"
     "minimize sum(i in 1..3, j in 1..2) x[i][j] * w[i][j] + sum(i in 1..3) -2 * x[i][1];\n"
     "subject to { forall(j in 1..2) sum(i in 1..3) x[i][j] * -0.5 >= -4;\n"
     "  forall(i in 1..3) sum(j in 1..2) (w[i][j] * x[i][j]) <= 3 * i; }\n",
     "w = [[1, -0.0], [2.5, -3], [0, 1e-300]];\n", true},
    {"a variable whose columns were searched one by one (a column spelled like them came first)",
     "dvar float+ y_9; dvar float+ y[1..3][1..2]; float c[1..3] = ...;\n"
     "minimize sum(i in 1..3, j in 1..2) c[i] * y[i][j] + y_9;\n"
     "subject to { forall(j in 1..2) sum(i in 1..3) y[i][j] >= j; y_9 >= 1; }\n",
     "c = [3, 1, 2];\n", true},
    {"ranges that move with the forall next to ranges that do not",
     "int n = 4; range R = 1..n; dvar float+ x[R]; dvar float+ z[R][R];\n"
     "minimize sum(i in R) x[i];\n"
     "subject to { forall(p in R) sum(i in p..n) x[i] >= p;\n"
     "  forall(p in R) sum(i in 1..p) (x[i] + z[p][i]) <= 3 * p;\n"
     "  forall(p in R) sum(i in R) z[i][p] >= 1; forall(p in 2..3) sum(i in R) z[p][i] <= p; }\n",
     nullptr, true},
    {"the last loop variable in any index, in none, or twice",
     "float c[1..3][1..2] = ...; dvar float+ x[1..2][1..3]; dvar float+ y[1..3];\n"
     "minimize sum(p in 1..3, m in 1..2) c[p][m] * x[m][p];\n"
     "subject to { forall(m in 1..2) sum(p in 1..3, q in 1..2) c[p][q] * x[m][p] >= m;\n"
     "  sum(i in 1..3, j in 1..2) 2 * y[i] <= 30; sum(i in 1..2, j in 1..2) x[j][j] <= 9;\n"
     "  sum(m in 1..2, p in 1..3) x[m][p] * c[p][m] <= 40; }\n",
     "c = [[1, 2], [-0.5, 4], [0, 7]];\n", true},
    {"a ragged table ends the plan where its row ends",
     "float w[1..2][1..3] = ...; dvar float+ x[1..2][1..3];\n"
     "minimize sum(i in 1..2, j in 1..3) w[i][j] * x[i][j];\n"
     "subject to { x[1][1] >= 1; }\n",
     "w = [[1, 2, 3], [4, 5]];\n", false, true},
    {"sums without terms",
     "dvar float+ x[1..3];\n"
     "minimize sum(i in 1..3) x[i] + sum(i in 3..2) x[i];\n"
     "subject to { forall(k in 1..3) sum(i in 1..3) x[i] >= k; sum(i in 2..1) x[i] <= 1; }\n",
     nullptr, true},
    {"huge and tiny coefficients",
     "float c[1..3] = ...; dvar float+ x[1..3];\n"
     "minimize sum(i in 1..3) c[i] * c[i] * x[i];\n"
     "subject to { sum(i in 1..3) c[i] * x[i] * 1e-154 <= 1; }\n",
     "c = [1e154, 1e-200, -3];\n", true},
    {"a coefficient beyond the floating-point range is refused as before",
     "float c[1..3] = ...; dvar float+ x[1..3];\n"
     "minimize sum(i in 1..3) c[i] * c[i] * x[i];\n"
     "subject to { sum(i in 1..3) c[i] * x[i] * 1e308 <= 1; }\n",
     "c = [1e200, 1e-200, -3];\n", false, true},
    {"sums over sets and filtered sums take the term-by-term way",
     "{string} S = {\"a\", \"b\"}; dvar float+ x[S]; dvar float+ y[1..4];\n"
     "minimize sum(s in S) x[s] + sum(i in 1..4 : i != 2) y[i];\n"
     "subject to { sum(s in S) x[s] >= 1; sum(i in 1..4 : i > 1) y[i] >= 2; }\n",
     nullptr, false},
    {"a product of columns is refused as before",
     "dvar float+ x[1..3];\n"
     "minimize sum(i in 1..3) x[i];\n"
     "subject to { sum(i in 1..3) x[i] * x[i] <= 1; }\n",
     nullptr, true, true},
    {"division by zero is refused as before",
     "dvar float+ x[1..3];\n"
     "minimize sum(i in 1..3) x[i] / (i - 2);\n"
     "subject to { x[1] >= 0; }\n",
     nullptr, false, true},
    {"an index outside the data is reported as before",
     "float c[1..2] = ...; dvar float+ x[1..3];\n"
     "minimize sum(i in 1..3) c[i] * x[i];\n"
     "subject to { sum(i in 1..3) c[i] * x[i] >= 1; }\n",
     "c = [1, 2];\n", false, true},
    {"an index outside the variable's range is reported as before",
     "dvar float+ x[1..3];\n"
     "minimize sum(i in 1..4) x[i];\n"
     "subject to { sum(i in 0..2) x[i] >= 1; }\n",
     nullptr, false, true},
};

// Term-by-term evaluation serves as the reference, so no expected script is stored here. A
// deliberate change to the generated script therefore needs no edit in this table as long as both
// ways change alike.
TEST(SumPlans, GiveTheScriptOrErrorOfTheTermByTermWay) {
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    std::optional<std::string> dat;
    // A null dat leaves the optional empty, meaning no data at all; building a string from a null
    // pointer would be undefined behaviour.
    if (c.dat) dat = c.dat;
    std::string general;
    {
      // The guard lives only inside this block, so plans are off for the reference compile and
      // available again for the second one. Without the block both compiles would run the same way
      // and the comparison would prove nothing. The result is declared outside so that it outlives
      // the guard.
      SumPlansOff off;
      general = outcome(c.mod, dat);
    }
    // Searching backwards from position 0 can match only at the very start, so this asks whether
    // the text begins like a script. Anything else counts as an error and must agree with the
    // row's fails flag; the text is printed on a mismatch.
    EXPECT_EQ(general.rfind("import numpy", 0) != 0, c.fails) << general;
    // Read after the reference compile, so that the difference covers the planned compile alone.
    const std::size_t before = sum_plans_taken();
    EXPECT_EQ(outcome(c.mod, dat), general);
    // Equal text alone would also pass if each sum quietly fell back to the term-by-term way. The
    // rising counter shows that at least one plan was really used, but not which sum it covered.
    if (c.planned) {
      EXPECT_GT(sum_plans_taken(), before);
    }
  }
}

// The same comparison over complete models from a directory. It checks equal outcomes only:
// whether a plan was taken, or whether a model compiles at all, is not asserted, so a model
// refused with the same error both ways passes.
TEST(SumPlans, LeaveEveryModelOfTheEndToEndSetAsItWas) {
  namespace fs = std::filesystem;
  auto read = [](const fs::path& p) {
    // Binary mode hands the file's bytes over unchanged, without newline translation on platforms
    // that do it.
    std::ifstream in(p, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
  };
  std::size_t models = 0;
  // The iterator does not descend into subdirectories and promises no order; no step below depends
  // on one.
  for (const auto& entry : fs::directory_iterator(E2E_MODELS)) {
    if (entry.path().extension() != ".mod") continue;
    SCOPED_TRACE(entry.path().filename().string());
    // A copy, because replace_extension changes the path in place: a.mod becomes a.dat beside it.
    fs::path dat_path = entry.path();
    dat_path.replace_extension(".dat");
    std::optional<std::string> dat;
    // The existence check keeps a model without a data file at "no data". Reading a missing file
    // would instead give an empty string, which is data that happens to be empty.
    if (fs::exists(dat_path)) dat = read(dat_path);
    const std::string mod = read(entry.path());
    std::string general;
    {
      SumPlansOff off;
      general = outcome(mod, dat);
    }
    EXPECT_EQ(outcome(mod, dat), general);
    ++models;
  }
  // Without this floor an empty or wrong directory would pass with no comparison made. At least 51
  // models must have been compared.
  EXPECT_GT(models, 50u);
}

}  // namespace
}  // namespace zelmar::sparse_emitter
