// An INFEASIBLE answer that rests on the margin of a continuous comparison says so, naming the
// constraint and the margin; one that holds without the margins says nothing of them.
#include <gtest/gtest.h>

#include <string>

#include "harness.hpp"

namespace zelmar::sparse_emitter {
namespace {

using test_support::compile_script;
using test_support::PythonRun;
using test_support::run_python;

// x is held at `pin` by two inequalities; b == 1 asks x > 5 (or, with `b == 0`, x >= 5 false).
// x - 5 ranges over -5..5 in x's box 0..10, a range of 10, so the margin is
// max(1e-4, 1e-5 * 10) = 1e-4: x > 5 is stated x >= 5.0001 and x >= 5 false as x <= 4.9999.
std::string pinned_model(const std::string& pin, const std::string& comparison, int b) {
  return "dvar float x in 0..10;\ndvar boolean b;\nminimize x;\nsubject to {\n  lo: x >= " + pin +
         ";\n  hi: x <= " + pin + ";\n  truth: b == (" + comparison +
         ");\n  forced: b == " + std::to_string(b) + ";\n}\n";
}

// The same with x pinned by an equality: x then moves on the lattice 5.00005 + k of its value, so
// x > 5 is exact there (no margin) and x = 5.00005 is the optimum.
std::string equality_pinned_model() {
  return "dvar float x in 0..10;\ndvar boolean b;\nminimize x;\nsubject to {\n  pin: x == "
         "5.00005;\n  truth: b == (x > 5);\n  forced: b == 1;\n}\n";
}

struct Case {
  const char* what;
  std::string model;
  const char* status;
  // Text the message holds (empty: the message says nothing of margins).
  const char* says;
  double optimum = 0.0;
};

TEST(MarginCheck, AnInfeasibleAnswerSaysWhetherItRestsOnAMargin) {
  const Case cases[] = {
      // 5.00005 > 5 holds, but not by the margin 1e-4; without it x = 5.00005 holds every row.
      {"x > 5 at 5.00005", pinned_model("5.00005", "x > 5", 1), "INFEASIBLE",
       "infeasible only because of the margin 0.0001 of constraint "},
      // 4.99995 >= 5 is false, but by less than the margin: the false side x <= 4.9999 cuts it.
      {"x >= 5 false at 4.99995", pinned_model("4.99995", "x >= 5", 0), "INFEASIBLE",
       "infeasible only because of the margin 0.0001 of constraint "},
      // 4.9 > 5 is false: infeasible with or without the margin.
      {"x > 5 at 4.9", pinned_model("4.9", "x > 5", 1), "INFEASIBLE", ""},
      // 5.0002 > 5 by more than the margin: the optimum x = 5.0002.
      {"x > 5 at 5.0002", pinned_model("5.0002", "x > 5", 1), "OPTIMAL", "", 5.0002},
      // Pinned by an equality, 5.00005 > 5 is read exactly: the optimum x = 5.00005.
      {"x > 5 at 5.00005 by an equality", equality_pinned_model(), "OPTIMAL", "", 5.00005},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PythonRun run = run_python(compile_script(c.model));
    ASSERT_EQ(run.exit_code, 0) << run.err;
    const auto& out = run.result["scipy_output"];
    ASSERT_EQ(out["status"], c.status) << out.dump();
    const std::string message = out.contains("message") ? out["message"].get<std::string>() : "";
    if (*c.says) {
      EXPECT_NE(message.find(c.says), std::string::npos) << message;
      EXPECT_NE(message.find("(truth): with it taken off"), std::string::npos) << message;
    } else {
      EXPECT_EQ(message.find("margin"), std::string::npos) << message;
    }
    if (std::string(c.status) == "OPTIMAL") {
      EXPECT_NEAR(out["objective_value"].get<double>(), c.optimum, 1e-9) << out.dump();
    }
  }
}

}  // namespace
}  // namespace zelmar::sparse_emitter
