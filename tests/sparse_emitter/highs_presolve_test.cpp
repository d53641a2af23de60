// Mixed-integer scripts choose HiGHS's presolve from the SciPy they run under: off before 1.15
// (whose HiGHS can stop at a wrong optimum with it), on from 1.15; every script warns under a SciPy
// before 1.15, whose answers may be wrong either way.
#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>
#include <utility>

#include "harness.hpp"

namespace zelmar::sparse_emitter {
namespace {

using test_support::compile_script;
using test_support::PythonRun;
using test_support::run_python;

// HiGHS's presolve as bundled with SciPy 1.10 stops this model at amt = 2 (objective -13) and calls
// it optimal; the optimum is amt = 13/6, r = -2: 5.5 * -2 - 13/6 = -13.1666...
constexpr const char* kPresolveTrap = R"(
dvar int v in 0..0;
dvar float amt in 0..3;
dvar float r in -2..0;
minimize 5.5 * r - amt + v;
subject to {
  6 * amt + 3 * r <= 7;
  2 * r <= -4;
}
)";
constexpr double kOptimum = -13.0 - 1.0 / 6.0;

// The script run as if under SciPy `version` (the module's version text replaced before the
// script imports it), with the interpreter `python` ("" for the test Python).
PythonRun run_as_version(const std::string& script, const std::string& version,
                         const std::string& python = "") {
  std::string patched =
      version.empty() ? script : "import scipy\nscipy.__version__ = '" + version + "'\n" + script;
  return run_python(patched, nlohmann::json::object(), {"highs_options"}, python);
}

// (major, minor) of the SciPy that `python` ("" for the test Python) imports; nullopt without one.
std::optional<std::pair<int, int>> scipy_version(const std::string& python = "") {
  PythonRun probe =
      run_python("import scipy\nresults_container['scipy_output'] = scipy.__version__\n",
                 nlohmann::json::object(), {}, python);
  int major = 0, minor = 0;
  if (probe.exit_code != 0 || !probe.result["scipy_output"].is_string() ||
      std::sscanf(probe.result["scipy_output"].get<std::string>().c_str(), "%d.%d", &major,
                  &minor) != 2)
    return std::nullopt;
  return std::make_pair(major, minor);
}

TEST(HighsPresolve, TheScriptDecidesFromTheSciPyVersion) {
  const std::string script = compile_script(kPresolveTrap);
  auto real = scipy_version();
  ASSERT_TRUE(real) << "the test Python has no SciPy";
  const bool real_presolve_sound = *real >= std::make_pair(1, 15);
  struct Case {
    const char* version;
    const char* options;
  };
  const Case cases[] = {
      {"1.10.1", "{'presolve': False}"},
      {"1.14.1", "{'presolve': False}"},
      {"1.15.0rc1", "{'presolve': False}"},
      {"1.15.0", "{}"},
      {"1.17.1", "{}"},
      {"1.18.0.dev0+git20260101.abc", "{}"},
      {"2.0.0", "{}"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version);
    PythonRun run = run_as_version(script, c.version);
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(run.result["shown"]["highs_options"], c.options);
    const auto& out = run.result["scipy_output"];
    EXPECT_EQ(out["status"], "OPTIMAL");
    // Presolve forced on by a pretended version is exact only with a HiGHS that is.
    if (real_presolve_sound || std::string(c.options) != "{}") {
      EXPECT_NEAR(out["objective_value"].get<double>(), kOptimum, 1e-7);
    }
    EXPECT_EQ(out["stats"]["scipy_version"], c.version);
  }
  // A model without integer columns keeps linprog's own defaults.
  std::string lp = compile_script("dvar float x in 0..2; maximize x; subject to { x <= 1.5; }");
  EXPECT_EQ(lp.find("highs_options"), std::string::npos);
  EXPECT_NE(lp.find("method='highs')\n"), std::string::npos);
}

// Under a SciPy before 1.15 a script says so in one line before it solves, whatever its columns;
// under 1.15 or newer it says nothing of its SciPy.
TEST(HighsPresolve, AScriptUnderASciPyBefore115WarnsBeforeItSolves) {
  const std::string mip = compile_script(kPresolveTrap);
  const std::string lp =
      compile_script("dvar float x in 0..2; maximize x; subject to { x <= 1.5; }");
  struct Case {
    const char* version;
    bool warns;
  };
  const Case cases[] = {{"1.9.3", true},   {"1.14.1", true},  {"1.15.0rc1", true},
                        {"1.15.0", false}, {"1.17.1", false}, {"2.0.0", false}};
  for (const std::string* script : {&mip, &lp}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.version) + (script == &mip ? " mixed-integer" : " linear"));
      PythonRun run = run_as_version(*script, c.version);
      ASSERT_EQ(run.exit_code, 0) << run.err;
      EXPECT_EQ(run.result["scipy_output"]["status"], "OPTIMAL");
      const std::string warning = std::string("Warning: SciPy ") + c.version +
                                  " is older than 1.15, whose HiGHS is the first that solves "
                                  "every model right; the answer below may be wrong\n";
      // The first line, once; what HiGHS itself prints comes after it.
      if (c.warns) {
        EXPECT_EQ(run.out.substr(0, warning.size()), warning) << run.out;
      }
      EXPECT_EQ(run.out.find("Warning"), c.warns ? 0 : std::string::npos) << run.out;
      EXPECT_EQ(run.out.find("Warning", 1), std::string::npos) << run.out;
      EXPECT_NE(run.out.find("Optimal solution found:\n"), std::string::npos) << run.out;
    }
  }
}

TEST(HighsPresolve, AnOldSciPySolvesWithoutPresolveWhereItsPresolveIsWrong) {
  const std::string debian = "/usr/bin/python3";
  auto version = scipy_version(debian);
  if (!version) GTEST_SKIP() << debian << " has no SciPy";
  if (*version >= std::make_pair(1, 15))
    GTEST_SKIP() << debian << " has SciPy " << version->first << "." << version->second
                 << ", not one before 1.15";
  const std::string script = compile_script(kPresolveTrap);
  PythonRun plain = run_as_version(script, "", debian);
  ASSERT_EQ(plain.exit_code, 0) << plain.err;
  // It says first that its answer may be wrong.
  EXPECT_EQ(plain.out.rfind("Warning: SciPy " + std::to_string(version->first) + "." +
                                std::to_string(version->second),
                            0),
            0u)
      << plain.out;
  EXPECT_EQ(plain.result["shown"]["highs_options"], "{'presolve': False}");
  EXPECT_NEAR(plain.result["scipy_output"]["objective_value"].get<double>(), kOptimum, 1e-7);
  // With presolve on, this HiGHS calls -13 optimal; the solve without presolve that checks a
  // small program's optimum finds the better point and says so.
  PythonRun forced = run_as_version(script, "1.15.0", debian);
  ASSERT_EQ(forced.exit_code, 0) << forced.err;
  EXPECT_EQ(forced.result["shown"]["highs_options"], "{}");
  EXPECT_NEAR(forced.result["scipy_output"]["objective_value"].get<double>(), kOptimum, 1e-7);
  EXPECT_NE(forced.result["scipy_output"]["message"].get<std::string>().find(
                "with its presolve HiGHS stopped at a worse point; solved again without it"),
            std::string::npos)
      << forced.result.dump();
}

}  // namespace
}  // namespace zelmar::sparse_emitter
