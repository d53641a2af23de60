// Models too large to lower (columns, rows, loop steps, ranges) and coefficients out of the
// floating-point range: each a SemanticError that names the declaration or constraint and its
// size, raised before the memory or the time is spent, by both back ends alike (the Gurobi
// script's loops would run in Python, past any bound, once it is written).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>

#include "grb_emitter/grb_emitter.hpp"
#include "platform/compiler/core/model_compiler.hpp"
#include "platform/compiler/opl_compiler.hpp"
#include "shared_types/errors.hpp"
#include "sparse_emitter/sparse_emitter.hpp"

namespace zelmar::platform {
namespace {

struct LimitCase {
  const char* name;
  std::string model;
  sparse_emitter::SizeLimits limits;
  std::string message;
  std::optional<int> lineno;
  std::optional<std::string> data = std::nullopt;
};

// The error of lowering `model` under `limits` with the default back end (or with the Gurobi
// back end's generator), or "" when it lowers.
std::pair<std::string, std::optional<int>> lowering_error(
    const std::string& model, const sparse_emitter::SizeLimits& limits,
    const std::optional<std::string>& data = std::nullopt, bool gurobi = false) {
  std::optional<std::string_view> data_view;
  if (data) data_view = *data;
  ParsedModel parsed = parse_model(model, data_view);
  try {
    if (gurobi) {
      grb_emitter::GurobiCodeGenerator gen(parsed.ast, parsed.data_dict);
      gen.size_limits = limits;
      gen.generate_code();
    } else {
      sparse_emitter::SciPyCSCCodeGenerator gen(parsed.ast, parsed.data_dict);
      gen.size_limits = limits;
      gen.generate_code();
    }
  } catch (const SemanticError& e) {
    return {e.what(), e.lineno()};
  }
  return {"", std::nullopt};
}

const std::string kRun = " (the limit set for this run)";

TEST(SizeLimits, EachLimitNamesWhatPassesItAndItsSize) {
  const auto size = [](std::uint64_t n) { return sparse_emitter::SizeLimits::for_size(n); };
  const sparse_emitter::SizeLimits few_steps{1000000, 1000000, 5000, false};
  const std::string two_columns = "dvar float+ x;\ndvar float+ y;\nminimize x + y;\n";
  const LimitCase cases[] = {
      {"a product of ranges", "dvar float+ x[1..100000][1..100000];\nminimize x[1][1];\n",
       size(1000),
       "Model too large: decision variable 'x' has 10000000000 columns (100000 x 100000), more "
       "than the limit of 1000 columns" +
           kRun,
       1},
      {"columns after earlier ones",
       "dvar float+ a[1..600];\n\ndvar float+ b[1..600];\nminimize a[1] + b[1];\n", size(1000),
       "Model too large: decision variable 'b' has 600 columns (600), after 600 columns before "
       "it, more than the limit of 1000 columns" +
           kRun,
       3},
      {"a named range", "range R = 1..100000000;\ndvar float+ y[R];\nminimize y[1];\n", size(1000),
       "Model too large: decision variable 'y' has 100000000 columns (100000000), more than the "
       "limit of 1000 columns" +
           kRun,
       2},
      {"a set", "{string} S = {\"a\", \"b\", \"c\"};\ndvar float+ y[S];\nminimize y[\"a\"];\n",
       size(2),
       "Model too large: decision variable 'y' has 3 columns (one per element of S), more than "
       "the limit of 2 columns" +
           kRun,
       2},
      {"rows of a forall",
       two_columns + "subject to {\n  x >= 0;\n  c: forall(i in 1..2000) x + y >= i;\n}\n",
       size(1000),
       "Model too large: constraint 2 (c: forall(i in 1..2000)) makes more than 1000 constraint "
       "rows" +
           kRun,
       std::nullopt},
      {"a filtered loop",
       two_columns + "subject to {\n  forall(i in 1..100, j in 1..100 : i == j) x + y >= i;\n}\n",
       few_steps,
       "Model too large: expanding constraint 1 (forall(i in 1..100, j in 1..100)) takes more than "
       "5000 loop steps (combinations of loop values, counted over the whole model)" +
           kRun,
       std::nullopt},
      {"a range bound by a loop variable",
       two_columns + "subject to {\n  forall(i in 1..2, j in 1..i * 1000000000) x + y >= j;\n}\n",
       few_steps,
       "Model too large: the range 1..1000000000 in constraint 1 (forall(i in 1..2, j in 1..(i * "
       "1000000000))) has 1000000000 values, more than the loop steps still allowed (5000 of "
       "5000)" +
           kRun,
       std::nullopt},
      {"a sum in the objective", "int n = ...;\ndvar float+ x;\nminimize sum(i in 1..n) x;\n",
       few_steps,
       "Model too large: the range 1..1000000000 in the objective has 1000000000 values, more "
       "than the "
       "loop steps still allowed (5000 of 5000)" +
           kRun,
       std::nullopt, "n = 1000000000;"},
  };
  for (const LimitCase& c : cases) {
    for (bool gurobi : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (gurobi ? ", Gurobi" : ", SciPy"));
      const auto start = std::chrono::steady_clock::now();
      auto [message, lineno] = lowering_error(c.model, c.limits, c.data, gurobi);
      EXPECT_EQ(message, c.message);
      EXPECT_EQ(lineno, c.lineno);
      // Milliseconds when refused before the work; the work itself (up to ten billion columns, or
      // a billion loop steps) would take far longer than this bound.
      EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
    }
  }
}

TEST(SizeLimits, TheCountsAreTheModelsOwn) {
  // Each count worked out from the model itself: at the count the model lowers, one below it
  // is refused with the message. Where the default back end visits a loop in more than one pass
  // (its bound pre-pass walks the instances of a forall over fixed ranges before the build), its
  // count of loop steps is larger and only the Gurobi back end's is asserted.
  struct CountCase {
    const char* name;
    std::string model;
    bool rows;  // the count is of rows (else of loop steps)
    std::uint64_t count;
    std::string refusal;  // one below the count
    bool both;            // the default back end counts the same
  };
  const std::string two = "dvar float+ x;\ndvar float+ y;\nminimize x + y;\n";
  const std::string pairs =
      two + "subject to {\n  forall(i in 1..100, j in 1..100 : i < j) x + y >= i;\n}\n";
  const CountCase cases[] = {
      // The pairs i < j of 1..100: 100 * 99 / 2 rows, out of 100 * 100 combinations.
      {"rows under a filter", pairs, true, 4950,
       "Model too large: constraint 1 (forall(i in 1..100, j in 1..100)) makes more than 4949 "
       "constraint rows" +
           kRun,
       true},
      {"the combinations of a filtered loop", pairs, false, 10000,
       "Model too large: expanding constraint 1 (forall(i in 1..100, j in 1..100)) takes more than "
       "9999 loop steps (combinations of loop values, counted over the whole model)" +
           kRun,
       false},
      // The consequent is stated where i <= 3: three rows.
      {"an implication over data",
       two + "subject to {\n  forall(i in 1..1000) (i <= 3) => x <= 5;\n}\n", true, 3,
       "Model too large: constraint 1 (forall(i in 1..1000)) makes more than 2 constraint rows" +
           kRun,
       true},
      // j in i..100 has 101 - i values: 100 + 99 + ... + 1 = 5050; the last range, 100..100,
      // finds none left.
      {"a sum over a range bound by its own loop",
       "dvar float+ x;\nminimize sum(i in 1..100, j in i..100) x;\n", false, 5050,
       "Model too large: the range 100..100 in the objective has 1 values, more than the loop "
       "steps "
       "still allowed (0 of 5049)" +
           kRun,
       true},
      // 50 rows, each with a sum over 1..i: 50 + (1 + 2 + ... + 50) = 50 + 1275 steps; at i = 50
      // 1275 are taken and the sum's 50 values find 49 left.
      {"a sum in a forall over a range bound by the forall",
       two + "subject to {\n  forall(i in 1..50) sum(j in 1..i) x >= i;\n}\n", false, 1325,
       "Model too large: the range 1..50 in constraint 1 (forall(i in 1..50)) has 50 values, more "
       "than the loop steps still allowed (49 of 1324)" +
           kRun,
       false},
  };
  for (const CountCase& c : cases) {
    for (bool gurobi : {false, true}) {
      if (!gurobi && !c.both) continue;
      SCOPED_TRACE(std::string(c.name) + (gurobi ? ", Gurobi" : ", SciPy"));
      for (std::uint64_t n : {c.count, c.count - 1}) {
        const sparse_emitter::SizeLimits limits{1000, c.rows ? n : 1000000, c.rows ? 1000000 : n,
                                                false};
        EXPECT_EQ(lowering_error(c.model, limits, std::nullopt, gurobi).first,
                  n == c.count ? "" : c.refusal);
      }
    }
  }
}

TEST(SizeLimits, TheMemoryEstimateCountsTheNonzerosToo) {
  // 100 MiB: (10 columns + rows) at 1 KiB and 8 nonzeros a row at 512 bytes pass it at row 20479.
  const sparse_emitter::SizeLimits limits{1000000, 1000000, 10000000, true, 100u << 20};
  const std::string model =
      "dvar float+ x[1..10];\nminimize x[1];\nsubject to {\n  forall(i in 1..30000) x[1] + x[2] + "
      "x[3] + x[4] + x[5] + x[6] + x[7] + x[8] >= i;\n}\n";
  for (bool gurobi : {false, true}) {
    SCOPED_TRACE(gurobi ? "Gurobi" : "SciPy");
    EXPECT_EQ(lowering_error(model, limits, std::nullopt, gurobi).first,
              "Model too large: constraint 1 (forall(i in 1..30000)) brings the model to 10 "
              "columns, 20479 rows and 163832 nonzeros, which need about 100 MiB to generate and "
              "solve, more than the 100 MiB this machine has available (the limit follows the "
              "memory this machine has available; where it really has more, `zelmar solve "
              "--max-size N` raises it)");
    // Limits given for the run trust the user's memory.
    EXPECT_EQ(
        lowering_error(model, sparse_emitter::SizeLimits::for_size(1000000), std::nullopt, gurobi)
            .first,
        "");
  }
}

TEST(SizeLimits, AModelWithinTheLimitsLowers) {
  const std::string model =
      "dvar float+ x[1..500];\ndvar float+ y[1..500];\nminimize sum(i in 1..500) (x[i] + y[i]);\n"
      "subject to {\n  forall(i in 1..500) x[i] + y[i] >= 1;\n  forall(i in 1..500) x[i] <= "
      "3;\n}\n";
  for (bool gurobi : {false, true})
    EXPECT_EQ(
        lowering_error(model, sparse_emitter::SizeLimits::for_size(1000), std::nullopt, gurobi)
            .first,
        "");
}

TEST(SizeLimits, TheDefaultsFollowTheMachinesMemory) {
  const std::uint64_t memory = sparse_emitter::available_memory_bytes();
  EXPECT_GT(memory, 0u);
  const sparse_emitter::SizeLimits d = sparse_emitter::default_size_limits();
  EXPECT_TRUE(d.from_memory);
  const std::uint64_t elements = memory / sparse_emitter::BYTES_PER_ELEMENT;
  EXPECT_NEAR(static_cast<double>(d.max_columns), static_cast<double>(elements),
              0.05 * static_cast<double>(d.max_columns) + 1e5);
  EXPECT_EQ(d.max_rows, d.max_columns);
  EXPECT_GE(d.max_expansion_steps, sparse_emitter::MIN_EXPANSION_STEPS);
  // Through the compiler core, in both back ends: refused at once, before a script is written.
  for (const char* solver : {"scipy", "gurobi"}) {
    SCOPED_TRACE(solver);
    const auto refusal = [&](OPLCompiler& compiler, const std::string& model) {
      const auto start = std::chrono::steady_clock::now();
      std::string m;
      try {
        compiler.compile_model(model, std::nullopt, solver);
        ADD_FAILURE() << "compiled";
      } catch (const SemanticError& e) {
        m = e.what();
      }
      // Milliseconds; the Gurobi generator once walked all two billion points of the loop below.
      EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
      return m;
    };
    const std::string from_memory =
        "the limit follows the memory this machine has available; where it really has more, "
        "`zelmar solve --max-size N` raises it";
    // Ten billion columns fit no machine: refused at once, with the way to raise the limit.
    OPLCompiler compiler;
    std::string m = refusal(compiler, "dvar float+ x[1..100000][1..100000];\nminimize x[1][1];\n");
    EXPECT_NE(m.find("has 10000000000 columns"), std::string::npos) << m;
    EXPECT_NE(m.find(from_memory), std::string::npos) << m;
    // Two billion points of a loop, whatever its filter or conditions let through, take more
    // loop steps than this machine's memory allows (at most 4 per KiB of it).
    m = refusal(compiler,
                "range R = 1..2000000000;\ndvar float+ x;\nmaximize x;\nsubject to {\n  "
                "forall(i in R) (i <= 3) => x <= 5;\n}\n");
    EXPECT_EQ(m.rfind("Model error at line 5, column 3: Model too large: expanding constraint 1 "
                      "(forall(i in R)) takes more than ",
                      0),
              0u)
        << m;
    EXPECT_NE(m.find(from_memory), std::string::npos) << m;
    // The compiler's option sets the limits.
    compiler.max_size = 100;
    EXPECT_EQ(refusal(compiler, "dvar float+ x[1..101];\nminimize x[1];\n"),
              "Model error at line 1, column 1: Model too large: decision variable 'x' has 101 "
              "columns (101), more than the limit of 100 columns" +
                  kRun + "\n    dvar float+ x[1..101];\n    ^");
    EXPECT_NO_THROW(
        compiler.compile_model("dvar float+ x[1..100];\nminimize x[1];\n", std::nullopt, solver));
  }
}

TEST(SizeLimits, CoefficientsOutOfRangeAreGenerationErrors) {
  struct Case {
    const char* name;
    std::string model;
    std::string message;
  };
  const std::string head = "float big = 1e308 * 10;\ndvar float+ x;\ndvar float+ y;\n";
  const std::string tail =
      " (a number beyond the floating-point range, such as data computed as 1e308 * 10)";
  const Case cases[] = {
      {"in the objective", head + "minimize big * x + y;\n",
       "Coefficient out of range: the objective gives column 'x' the coefficient inf" + tail},
      {"negative, maximised", head + "maximize x - big * y;\n",
       "Coefficient out of range: the objective gives column 'y' the coefficient -inf" + tail},
      {"in a row", head + "minimize x + y;\nsubject to {\n  x >= 1;\n  big * x + y <= 3;\n}\n",
       "Coefficient out of range: constraint 2 gives column 'x' the coefficient inf" + tail},
      {"not a number, in a forall",
       head +
           "minimize x + y;\nsubject to {\n  c: forall(i in 1..2) (big - big) * y + x >= i;\n}\n",
       "Coefficient out of range: constraint 1 (c: forall(i in 1..2)) gives column 'y' the "
       "coefficient nan" +
           tail},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(lowering_error(c.model, sparse_emitter::SizeLimits::for_size(1000)).first, c.message);
  }
  // A right-hand side out of range still states what it always did (a row that never binds).
  EXPECT_EQ(lowering_error(head + "minimize x + y;\nsubject to {\n  x + y <= big;\n}\n",
                           sparse_emitter::SizeLimits::for_size(1000))
                .first,
            "");
}

}  // namespace
}  // namespace zelmar::platform
