// `zelmar solve` on generated models whose objective and constraint are explicit sums of a hundred
// thousand terms, and on an expression higher than the compiler admits.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "support/python_json.hpp"
#include "support/run_program.hpp"
#include "support/scratch_dir.hpp"
#include "zelmar_cli/scratch_program_fixture.hpp"

namespace zelmar {
namespace {

using ::zelmar::testing::python_json;

constexpr int kTerms = 100000;
constexpr int kCapacity = kTerms / 3;

// Coefficients 1..1000, spread over the terms with many ties.
std::vector<std::int64_t> coefficients() {
  std::vector<std::int64_t> c(kTerms);
  for (int i = 0; i < kTerms; ++i)
    c[static_cast<std::size_t>(i)] = (static_cast<std::int64_t>(i + 1) * 7919) % 1000 + 1;
  return c;
}

// maximize sum c_i x_i subject to sum x_i <= K, 0 <= x_i <= 1: a fractional knapsack with unit
// weights, whose optimum takes the K largest coefficients whole.
double known_optimum(std::vector<std::int64_t> c) {
  std::sort(c.begin(), c.end(), std::greater<>());
  double total = 0;
  for (int i = 0; i < kCapacity; ++i) total += static_cast<double>(c[static_cast<std::size_t>(i)]);
  return total;
}

// The model, with x_i written `x[i]` (one indexed dvar) or `xi` (a scalar dvar per term).
std::string knapsack_model(const std::vector<std::int64_t>& c, bool indexed) {
  auto var = [indexed](int i) {
    return indexed ? "x[" + std::to_string(i) + "]" : "x" + std::to_string(i);
  };
  std::string mod;
  if (indexed) {
    mod = "dvar float+ x[1.." + std::to_string(kTerms) + "] in 0..1;\n";
  } else {
    for (int i = 1; i <= kTerms; ++i) mod += "dvar float+ x" + std::to_string(i) + " in 0..1;\n";
  }
  mod += "maximize ";
  for (int i = 1; i <= kTerms; ++i)
    mod += (i > 1 ? " + " : "") + std::to_string(c[static_cast<std::size_t>(i - 1)]) + "*" + var(i);
  mod += ";\nsubject to {\n  capacity: ";
  for (int i = 1; i <= kTerms; ++i) mod += (i > 1 ? " + " : "") + var(i);
  mod += " <= " + std::to_string(kCapacity) + ";\n}\n";
  return mod;
}

class LongExpressions : public ScratchProgramTest {
 protected:
  testing::ProgramRun run(const std::vector<std::string>& argv) { return run_argv(argv, 280); }
};

TEST_F(LongExpressions, HundredThousandTermSumsSolveToTheKnownOptimum) {
  const std::vector<std::int64_t> c = coefficients();
  const double optimum = known_optimum(c);
  for (bool indexed : {true, false}) {
    SCOPED_TRACE(indexed ? "indexed dvar" : "scalar dvars");
    write("long.mod", knapsack_model(c, indexed));
    auto r = run({ZELMAR_PROGRAM, "solve", "long.mod"});
    ASSERT_EQ(r.exit_code, 0) << r.err.substr(0, 2000);
    Value v = python_json(r.out);
    EXPECT_EQ(v.get("status"), Value("OPTIMAL"));
    EXPECT_NEAR(v.get("objective_value").as_float(), optimum, 1e-6 * optimum);
    // The solution itself is feasible and worth the optimum.
    const Value& solution = v.at("solution");
    double used = 0, worth = 0;
    for (int i = 1; i <= kTerms; ++i) {
      std::string name = (indexed ? "x_" : "x") + std::to_string(i);
      double x = solution.at(Value(name)).as_float();
      ASSERT_GE(x, -1e-9) << name;
      ASSERT_LE(x, 1 + 1e-9) << name;
      used += x;
      worth += x * static_cast<double>(c[static_cast<std::size_t>(i - 1)]);
    }
    EXPECT_LE(used, kCapacity + 1e-6);
    EXPECT_NEAR(worth, optimum, 1e-6 * optimum);
  }
}

TEST_F(LongExpressions, ExportedScriptOfAHundredThousandTermModelSolvesIt) {
  const std::vector<std::int64_t> c = coefficients();
  write("long.mod", knapsack_model(c, true));
  auto exported =
      run({ZELMAR_PROGRAM, "solve", "long.mod", "--out", "py", "--out-file", "long.py"});
  ASSERT_EQ(exported.exit_code, 0) << exported.err.substr(0, 2000);
  auto solved = run({"/usr/bin/python3", "long.py"});
  ASSERT_EQ(solved.exit_code, 0) << solved.err.substr(0, 2000);
  const std::string marker = "Objective value: ";
  std::size_t at = solved.out.find(marker);
  ASSERT_NE(at, std::string::npos) << solved.out.substr(0, 2000);
  double objective = std::stod(solved.out.substr(at + marker.size()));
  EXPECT_NEAR(objective, known_optimum(c), 1e-6 * known_optimum(c));
}

TEST_F(LongExpressions, ExpressionHigherThanTheLimitIsAClearErrorNotACrash) {
  // 200001 terms: the 200000th '+' (column 9 + 2 * 200000) makes the tree one level too high.
  std::string mod = "dvar float+ x in 0..1;\nmaximize x";
  for (int i = 0; i < 200000; ++i) mod += "+x";
  write("deep.mod", mod + ";\n");
  auto r = run({ZELMAR_PROGRAM, "solve", "deep.mod"});
  EXPECT_EQ(r.signal, 0);
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(
      r.err.substr(0, r.err.find('\n')),
      "Error during solve/export: Syntax error at deep.mod:2:400009: this expression is nested "
      "too deeply or is too long (more than 200000 levels); split it, for example with sum(...) or "
      "a dexpr");
}

}  // namespace
}  // namespace zelmar
