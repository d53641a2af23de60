// `zelmar solve` and the runner's solve() through the compiler core: missing files, and a model
// without decision variables (the back end's short cut) for the JSON result, the exported script,
// --out-file and a compile error.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/solve_runner/solve_runner.hpp"
#include "shared_types/errors.hpp"
#include "shared_types/json.hpp"
#include "solve_runner/test_support.hpp"
#include "support/files.hpp"
#include "support/python_json.hpp"
#include "support/run_program.hpp"
#include "zelmar_cli/scratch_program_fixture.hpp"

namespace zelmar {
namespace {

// No decision variables: the objective is the constant 3 * 4 + 1.
const char* const kConstantModel =
    "int a = 3;\nint b = 4;\n\nmaximize a * b + 1;\n\nsubject to {\n}\n";

using ::zelmar::testing::read_file;

class SolveCommand : public ScratchProgramTest {};

TEST_F(SolveCommand, PrintsTheResultMappingAsSortedIndentedJson) {
  write("c.mod", kConstantModel);
  auto r = run({"solve", "c.mod"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out,
            "{\n  \"objective_value\": 13.0,\n  \"solution\": {},\n  \"status\": \"OPTIMAL\"\n}\n");
  EXPECT_EQ(r.err, "");
}

TEST_F(SolveCommand, WritesExactlyTheTextIntoTheOutputFile) {
  write("c.mod", kConstantModel);
  write("r.json", "an earlier, longer content that must go away");
  auto r = run({"solve", "c.mod", "--out-file", "r.json"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(read_file(dir_.file("r.json")),
            "{\n  \"objective_value\": 13.0,\n  \"solution\": {},\n  \"status\": \"OPTIMAL\"\n}");
  // An empty --out-file names no file: refused, not taken for its absence.
  r = run({"solve", "c.mod", "--out-file", ""});
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "Error: --out-file needs a file name; it was given an empty one\n");
}

TEST_F(SolveCommand, ReportsACompileErrorWithExitCodeOne) {
  write("bad.mod", "dvar float+ x;\nminimize x +;\n");
  auto r = run({"solve", "bad.mod"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err.rfind("Error during solve/export: ", 0), 0u) << r.err;
}

TEST_F(SolveCommand, ReportsModelAndDataMistakesWithTheirPlace) {
  // Each mistake ends with exit code 1, nothing on standard output and one message whose first
  // line names the place, in the model file or in the data file (as the command line gives it),
  // for the JSON result and for the exported script alike.
  write("plain.mod", "dvar int x in 0..3;\nmaximize x;\n");
  write("needs.mod", "int n = ...;\nint m = ...;\ndvar int x in 0..n;\nmaximize x + m;\n");
  write("n.dat", "n = 3;\n");
  write("nm_extra.dat", "n = 3;\nm = 1;\nq = 5;\n");
  write("typed.dat", "int n = 3;\nm = 1;\n");
  write("empty_value.dat", "n = ;\nm = 1;\n");
  write("no_semicolon.mod", "dvar int x in 0..3;\nmaximize x\nsubject to {\n  x <= 2;\n}\n");
  write("undeclared.mod", "dvar int x in 0..3;\nmaximize x;\nsubject to {\n  y <= 2;\n}\n");
  write("huge.mod", "dvar int x[1..9223372036854775807] in 0..1;\nmaximize x[1];\n");
  write("product.mod", "dvar int x in 0..3;\nmaximize x;\nsubject to {\n  x * x <= 2;\n}\n");
  struct Case {
    std::vector<std::string> args;
    std::string first_line;
  };
  const Case cases[] = {
      {{"plain.mod", "n.dat"},
       "Data error at n.dat:1:5: 'n' is given in the data, but the model does not declare it"},
      {{"needs.mod"},
       "Model error at needs.mod:1:5: no data for 'n': it is declared with '= ...', so the data "
       "must give it, but there is no data: give a data file (.dat) that sets 'n', or write its "
       "value in the model"},
      {{"needs.mod", "n.dat"},
       "Model error at needs.mod:2:5: no data for 'm': it is declared with '= ...', so the data "
       "must give it"},
      {{"needs.mod", "nm_extra.dat"},
       "Data error at nm_extra.dat:3:5: 'q' is given in the data, but the model does not declare "
       "it"},
      {{"needs.mod", "typed.dat"},
       "Data error at typed.dat:1:5: expected '=' after the data name 'int', found 'n'"},
      {{"needs.mod", "empty_value.dat"},
       "Data error at empty_value.dat:1:5: expected a value, found ';'"},
      {{"no_semicolon.mod"},
       "Syntax error at no_semicolon.mod:2:11: expected ';' after the objective, at the end of "
       "this line (found 'subject' on line 3)"},
      {{"undeclared.mod"}, "Model error at undeclared.mod:4:3: 'y' is not declared"},
      // The back end's refusal, at the constraint it was lowering.
      {{"product.mod"},
       "Model error at product.mod:4:3: Semantic Error: Unsupported nonlinear term type: "
       "variable * variable"},
      // More columns than memory can hold: refused before any is made, with its size (the limit,
      // from this machine's memory, ends the line).
      {{"huge.mod"},
       "Model error at huge.mod:1:1: Model too large: decision variable 'x' has "
       "9223372036854775807 columns (9223372036854775807), more than the limit of ..."},
      {{"huge.mod", "--max-size", "1000"},
       "Model error at huge.mod:1:1: Model too large: decision variable 'x' has "
       "9223372036854775807 columns (9223372036854775807), more than the limit of 1000 columns "
       "(the limit set for this run)"},
  };
  for (const Case& c : cases) {
    for (const char* out : {"json", "py"}) {
      std::vector<std::string> args = {"solve"};
      args.insert(args.end(), c.args.begin(), c.args.end());
      args.insert(args.end(), {"--out", out});
      SCOPED_TRACE(c.args[0] + (c.args.size() > 1 ? " " + c.args[1] : "") + " --out " + out);
      auto r = run(args);
      EXPECT_EQ(r.exit_code, 1);
      EXPECT_EQ(r.out, "");
      const std::string line = r.err.substr(0, r.err.find('\n'));
      const std::string want = "Error during solve/export: " + c.first_line;
      const std::size_t dots = want.rfind("...");
      if (dots != std::string::npos && dots + 3 == want.size())
        EXPECT_EQ(line.substr(0, dots), want.substr(0, dots));
      else
        EXPECT_EQ(line, want);
      EXPECT_EQ(r.err.find("Traceback"), std::string::npos) << r.err;
    }
  }
}

// With a model and a data file in folders of their own, each message names the file it is
// about by its path as given (without the ./ and doubled slashes, which name it all the same).
TEST_F(SolveCommand, NamesTheFileAtFaultAsTheCommandLineGivesIt) {
  std::filesystem::create_directory(dir_.file("models"));
  std::filesystem::create_directory(dir_.file("data"));
  write("models/plan.mod", "float c[1..3] = ...;\ndvar float+ x;\nminimize x + c[1];\n");
  write("data/plan.dat", "c = [1, 2, x];\n");
  write("data/cost.dat", "cost = [1, 2, 3];\n");
  write("models/typo.mod", "float cost[1..3] = ...;\ndvar float+ x;\nminimize x + csot[1];\n");
  // As an editor on Windows saves them: Latin-1 letters, CR LF line ends.
  write("models/latin.mod", "dvar float+ x;\r\n// co\xfbt des entrep\xf4ts\r\nminimize x;\r\n");
  write("data/latin.dat", "c = [1, 2, 3];\r\nname = \"caf\xe9\";\r\n");
  struct Case {
    std::vector<std::string> args;
    std::string err;
  };
  const Case cases[] = {
      {{"./models/plan.mod", "data//plan.dat"},
       "Error during solve/export: Data error at data/plan.dat:1:12: wrong value for 'c[3]': "
       "\"x\" is not a number\n"
       "    c = [1, 2, x];\n"
       "               ^\n"},
      {{"models/typo.mod", "data/cost.dat"},
       "Error during solve/export: Model error at models/typo.mod:3:14: 'csot' is not declared; "
       "did you mean 'cost'?\n"
       "    minimize x + csot[1];\n"
       "                 ^\n"},
      {{"models/latin.mod", "data/cost.dat"},
       "Error during solve/export: Model error at models/latin.mod:2:6: the file is not UTF-8 "
       "(byte 0xfb here): save it as UTF-8\n"
       "    // co?t des entrep?ts\n"
       "         ^\n"},
      {{"models/plan.mod", "data/latin.dat"},
       "Error during solve/export: Data error at data/latin.dat:2:12: the file is not UTF-8 "
       "(byte 0xe9 here): save it as UTF-8\n"
       "    name = \"caf?\";\n"
       "               ^\n"},
  };
  for (const Case& c : cases) {
    for (const char* out : {"json", "py"}) {
      SCOPED_TRACE(c.args[0] + std::string(" --out ") + out);
      auto r = run({"solve", c.args[0], c.args[1], "--out", out});
      EXPECT_EQ(r.exit_code, 1);
      EXPECT_EQ(r.out, "");
      EXPECT_EQ(r.err, c.err);
    }
  }
}

// OPL that zelmar does not read is refused by name, the compiler's message whole, whichever
// solver is asked for and whether the result or the script is wanted: a tuple pattern (read by
// the parser) and a single tuple parameter (by the checks after it).
TEST_F(SolveCommand, UnreadOplFormsAreRefusedByNameWithEitherSolver) {
  write("pattern.mod",
        "tuple U { int p; int r; }\n{U} Uses = {<1, 2>};\ndvar float+ y[Uses];\n"
        "minimize sum(<p, r> in Uses) y[<p, r>];\n");
  write("single.mod",
        "tuple P { int a; float b; }\nP one = <1, 2.5>;\ndvar float+ x;\nminimize x;\n");
  struct Case {
    const char* mod;
    std::string err;
  };
  const Case cases[] = {
      {"pattern.mod",
       "Error during solve/export: Syntax error at pattern.mod:4:14: a tuple pattern is not read: "
       "write 'u in Uses' and its fields as 'u.p', 'u.r'\n"
       "    minimize sum(<p, r> in Uses) y[<p, r>];\n"
       "                 ^\n"},
      {"single.mod",
       "Error during solve/export: Model error at single.mod:2:3: a single tuple parameter is not "
       "read: use its fields as parameters\n"
       "    P one = <1, 2.5>;\n"
       "      ^\n"},
  };
  for (const Case& c : cases)
    for (const char* solver : {"highs", "gurobi"})
      for (const char* out : {"json", "py"}) {
        SCOPED_TRACE(std::string(c.mod) + " --solver " + solver + " --out " + out);
        auto r = run({"solve", c.mod, "--solver", solver, "--out", out});
        EXPECT_EQ(r.exit_code, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, c.err);
      }
}

// An `execute` block (here a time limit the way OPL scripts set one, and a print) is a script:
// it is skipped with one warning on standard error that names its line, and the model is solved
// without it (min x with x >= 2: x = 2).
TEST_F(SolveCommand, SkippedExecuteBlocksAreNamedInOneWarningAndTheSolveGoesOn) {
  write("timed.mod",
        "execute { cplex.tilim = 10; }\ndvar float+ x;\nminimize x;\nsubject to {\n  x >= 2;\n}\n"
        "execute { writeln(x); }\n");
  const std::string warning =
      "Warning at timed.mod:1:1: the 'execute' blocks at lines 1 and 7 are skipped: zelmar runs no "
      "scripts, so what they do or set (such as cplex.tilim) has no effect; the model is solved "
      "without them\n"
      "    execute { cplex.tilim = 10; }\n"
      "    ^\n";
  auto r = run({"solve", "timed.mod"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  Value result = testing::python_json(r.out);
  EXPECT_EQ(result.get("status"), Value("OPTIMAL"));
  EXPECT_EQ(result.get("objective_value"), Value(2.0));
  EXPECT_EQ(r.err.substr(0, warning.size()), warning) << r.err;
  EXPECT_EQ(r.err.find("Warning", 1), std::string::npos) << r.err;
  auto exported = run({"solve", "timed.mod", "--out", "py"});
  EXPECT_EQ(exported.exit_code, 0) << exported.err;
  EXPECT_EQ(exported.err, warning);
}

TEST_F(SolveCommand, MaxSizeSetsTheSizeLimit) {
  write("wide.mod", "dvar float+ x[1..2000];\nminimize x[1];\n");
  auto small = run({"solve", "wide.mod", "--out", "py", "--max-size", "1000"});
  EXPECT_EQ(small.exit_code, 1);
  EXPECT_EQ(small.err,
            "Error during solve/export: Model error at wide.mod:1:1: Model too large: decision "
            "variable 'x' has 2000 columns (2000), more than the limit of 1000 columns (the limit "
            "set for this run)\n"
            "    dvar float+ x[1..2000];\n"
            "    ^\n");
  auto enough = run({"solve", "wide.mod", "--out", "py", "--max-size", "5000"});
  EXPECT_EQ(enough.exit_code, 0) << enough.err;
  EXPECT_NE(enough.out.find("'x_2000'"), std::string::npos);
  auto zero = run({"solve", "wide.mod", "--max-size", "0"});
  EXPECT_EQ(zero.exit_code, 2);
  EXPECT_EQ(zero.err, "Error: --max-size must be at least 1\n");
}

// However far --max-size is raised, a model must still fit the memory this process may use (here
// an address-space limit of 3 GiB): 20 million columns at the measured 650 bytes each are refused
// with their size before any is made, not built until the system kills the process. And a file
// that never ends is read only up to the bound of model and data files, then refused.
TEST_F(SolveCommand, NoMaxSizeOutgrowsTheMemoryAndNoFileIsReadWithoutEnd) {
  write("wide.mod", "dvar float+ x[1..20000000];\nminimize x[1];\n");
  auto limited = [&](std::vector<std::string> args) {
    std::vector<std::string> argv = {"/bin/sh", "-c", "ulimit -v 3145728 && exec \"$0\" \"$@\"",
                                     ZELMAR_PROGRAM};
    argv.insert(argv.end(), args.begin(), args.end());
    return run_argv(argv);
  };
  auto wide = limited({"solve", "wide.mod", "--out", "py", "--max-size", "1000000000000"});
  EXPECT_EQ(wide.exit_code, 1);
  EXPECT_EQ(wide.out, "");
  // What the machine has is at most the 3 GiB of the limit (less when it has less available).
  // The declaration of x is the place shown.
  const std::string head =
      "Error during solve/export: Model error at wide.mod:1:1: Model too large: decision "
      "variable 'x' has 20000000 columns (20000000), which need about 12.1 GiB to generate and "
      "solve, more than the ";
  const std::string tail =
      " this machine has available (--max-size raises the limits of the counts, not the "
      "memory)\n"
      "    dvar float+ x[1..20000000];\n"
      "    ^\n";
  EXPECT_EQ(wide.err.substr(0, head.size()), head) << wide.err;
  ASSERT_GT(wide.err.size(), head.size() + tail.size()) << wide.err;
  EXPECT_EQ(wide.err.substr(wide.err.size() - tail.size()), tail) << wide.err;
  const std::string endless =
      "Error during solve/export: [Errno 27] File too large: '/dev/zero' (more than 512 MiB; a "
      "model or data file may hold at most that)\n";
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"solve", "/dev/zero"},
        std::vector<std::string>{"solve", "/dev/zero", "--out", "py"},
        std::vector<std::string>{"solve", "wide.mod", "/dev/zero"}}) {
    SCOPED_TRACE(args.back());
    const auto start = std::chrono::steady_clock::now();
    auto r = limited(args);
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.err, endless);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
  }
}

// Both back ends refuse a model too large for the machine, or for --max-size, with its size
// before any script runs: the Gurobi script's loops and columns would otherwise be built in
// Python (ten billion columns, two billion loop points), until the memory runs out or for hours.
// The whole run is held to 3 GiB of address space and a minute, so that a script that does run
// fails quickly instead of filling the machine.
TEST_F(SolveCommand, BothBackEndsRefuseWhatIsTooLargeBeforeTheScriptRuns) {
  write("columns.mod",
        "dvar float+ big[1..100000][1..100000];\nminimize sum(i in 1..100000) big[i][1];\n"
        "subject to {\n  forall(i in 1..100000) big[i][1] >= 1;\n}\n");
  write("wide.mod", "dvar float+ big[1..3000][1..1000];\nminimize big[1][1];\n");
  write("loop.mod",
        "range R = 1..2000000000;\ndvar int x[1..3] in 0..10;\nmaximize sum(i in 1..3) x[i];\n"
        "subject to {\n  forall(i in R) (i <= 3) => x[1] <= 5;\n}\n");
  struct Case {
    std::vector<std::string> args;
    std::string head;  // the error's first line up to the figure this machine's memory sets
    std::string tail;  // and after it
  };
  const std::string from_memory =
      " (the limit follows the memory this machine has available; where it really has more, "
      "`zelmar solve --max-size N` raises it)";
  const Case cases[] = {
      {{"columns.mod"},
       "Error during solve/export: Model error at columns.mod:1:1: Model too large: decision "
       "variable 'big' has 10000000000 columns (100000 x 100000), more than the limit of ",
       " columns" + from_memory},
      {{"wide.mod", "--max-size", "100"},
       "Error during solve/export: Model error at wide.mod:1:1: Model too large: decision "
       "variable 'big' has 3000000 columns (3000 x 1000), more than the limit of 100 columns (the "
       "limit set for this run)",
       ""},
      // The domain's bounds are the model's constraints 1 to 3 (x[i] >= 0 and <= 10 in one).
      {{"loop.mod"},
       "Error during solve/export: Model error at loop.mod:5:3: Model too large: expanding "
       "constraint 2 (forall(i in R)) takes more than ",
       " loop steps (combinations of loop values, counted over the whole model)" + from_memory},
  };
  for (const Case& c : cases) {
    for (const char* solver : {"highs", "gurobi"}) {
      SCOPED_TRACE(c.args[0] + " --solver " + solver);
      std::vector<std::string> argv = {"/bin/sh", "-c", "ulimit -v 3145728 && exec \"$0\" \"$@\"",
                                       ZELMAR_PROGRAM, "solve"};
      argv.insert(argv.end(), c.args.begin(), c.args.end());
      argv.insert(argv.end(), {"--solver", solver});
      const auto start = std::chrono::steady_clock::now();
      auto r = run_argv(argv, 60);
      EXPECT_FALSE(r.timed_out);
      EXPECT_EQ(r.exit_code, 1);
      EXPECT_EQ(r.out, "");
      const std::string line = r.err.substr(0, r.err.find('\n'));
      EXPECT_EQ(line.substr(0, c.head.size()), c.head) << r.err;
      if (c.tail.empty()) {
        EXPECT_EQ(line, c.head);
      } else {
        ASSERT_GT(line.size(), c.head.size() + c.tail.size()) << r.err;
        EXPECT_EQ(line.substr(line.size() - c.tail.size()), c.tail) << r.err;
        const std::string figure =
            line.substr(c.head.size(), line.size() - c.head.size() - c.tail.size());
        EXPECT_EQ(figure.find_first_not_of("0123456789"), std::string::npos) << figure;
      }
      // Refused in milliseconds (the machine's load aside), before any interpreter starts.
      EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
    }
  }
}

TEST_F(SolveCommand, ExportsTheScriptWithWindowsLineEndsReadAsLineFeeds) {
  write("c.mod", kConstantModel);
  std::string crlf;
  for (char ch : std::string(kConstantModel))
    crlf += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
  write("w.mod", crlf);
  auto lf = run({"solve", "c.mod", "--out", "py"});
  auto dos = run({"solve", "w.mod", "--out", "py"});
  ASSERT_EQ(lf.exit_code, 0) << lf.err;
  EXPECT_EQ(lf.out.rfind("import numpy as np\n", 0), 0u) << lf.out;
  const std::string last = "results_container['scipy_output'] = results\n";
  ASSERT_GE(lf.out.size(), last.size());
  EXPECT_EQ(lf.out.substr(lf.out.size() - last.size()), last);
  EXPECT_EQ(dos.out, lf.out);
  EXPECT_EQ(dos.exit_code, 0) << dos.err;
}

TEST(Solve, SolvesAModelFileThroughTheCompiler) {
  testing::ScratchDir dir;
  std::ofstream(dir.file("c.mod")) << kConstantModel;
  std::string output;
  Value v =
      platform::solve(dir.file("c.mod"), std::nullopt, "scipy", testing::options_into(output));
  EXPECT_EQ(py_json_dumps(v),
            "{\n  \"objective_value\": 13.0,\n  \"solution\": {},\n  \"status\": \"OPTIMAL\"\n}");
}

TEST(Solve, ReportsAMissingModelFileBeforeCompiling) {
  try {
    platform::solve("no/such/model.mod", std::nullopt);
    ADD_FAILURE() << "no error";
  } catch (const FileNotFoundError& e) {
    EXPECT_EQ(std::string(e.what()), "[Errno 2] No such file or directory: 'no/such/model.mod'");
  }
}

TEST(Solve, ReportsAMissingDataFile) {
  testing::ScratchDir dir;
  std::ofstream(dir.file("m.mod")) << "dvar float x;\n";
  try {
    platform::solve(dir.file("m.mod"), dir.file("d.dat"));
    ADD_FAILURE() << "no error";
  } catch (const FileNotFoundError& e) {
    EXPECT_EQ(std::string(e.what()),
              "[Errno 2] No such file or directory: '" + dir.file("d.dat") + "'");
  }
}

}  // namespace
}  // namespace zelmar
