// Which interpreter the runner picks: the explicit setting, the build-time setting, the active
// virtual environment, python3 on PATH, then /usr/bin/python3, each only when it imports what the
// solver needs.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "platform/solve_runner/python_finder.hpp"
#include "platform/solve_runner/solve_runner.hpp"
#include "shared_types/errors.hpp"
#include "shared_types/pytext.hpp"
#include "test_support.hpp"

namespace zelmar {
namespace {

using platform::detail::ConfiguredPythonOverride;
using platform::detail::python_candidates;

using testing::kTestPython;

// Two stand-ins for python3, both the test interpreter: one that cannot import NumPy
// (site-packages switched off) and one that works and leaves a mark in its environment.
class FakePythons : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(dir_.file("bad"));
    std::filesystem::create_directories(dir_.file("good"));
    write_exec(bad(), std::string("#!/bin/sh\nexec ") + kTestPython + " -S \"$@\"\n");
    write_exec(good(), std::string("#!/bin/sh\nZELMAR_TEST_WRAPPER=good exec ") + kTestPython +
                           " \"$@\"\n");
  }
  static void write_exec(const std::string& path, const std::string& text) {
    std::ofstream(path) << text;
    ::chmod(path.c_str(), 0755);
  }
  std::string bad() const { return dir_.file("bad/python3"); }
  std::string good() const { return dir_.file("good/python3"); }
  std::string dir(const char* name) const { return dir_.file(name); }

  // What the interpreter that ran the script reports about itself.
  static std::string which_ran(const platform::SolveOptions& options) {
    Value v = platform::run_script(
        "import os, sys\nresults_container['scipy_output'] = "
        "[os.environ.get('ZELMAR_TEST_WRAPPER'), sys.flags.no_site]\n",
        "scipy", options);
    return py_repr(v);
  }
  static platform::SolveOptions quiet(std::optional<std::string> python = std::nullopt) {
    platform::SolveOptions o;
    o.python = std::move(python);
    o.output = [](std::string_view) {};
    return o;
  }

  testing::ScratchDir dir_;
  // The search as on a machine whose build names no interpreter and with no virtual environment
  // active; each test adds what it checks.
  ConfiguredPythonOverride no_build_setting_{""};
  testing::EnvOverride no_venv_{"VIRTUAL_ENV", ""};
};

TEST_F(FakePythons, CandidatesComeInOrderWithoutRepeats) {
  testing::EnvOverride path("PATH", "relative/bin:" + dir("good") + ":/usr/bin");
  EXPECT_EQ(python_candidates(std::nullopt),
            (std::vector<std::string>{good(), "/usr/bin/python3"}));
  // A setting without a "/" is looked up on PATH (relative PATH entries are never used).
  EXPECT_EQ(python_candidates("python3"), (std::vector<std::string>{good(), "/usr/bin/python3"}));
  EXPECT_EQ(python_candidates(bad()),
            (std::vector<std::string>{bad(), good(), "/usr/bin/python3"}));
  {
    // The build setting comes after the explicit one, the active virtual environment after both.
    ConfiguredPythonOverride built(bad());
    testing::EnvOverride venv("VIRTUAL_ENV", dir("venv"));
    EXPECT_EQ(python_candidates("/opt/py/bin/python3"),
              (std::vector<std::string>{"/opt/py/bin/python3", bad(), dir("venv") + "/bin/python3",
                                        good(), "/usr/bin/python3"}));
    // A relative VIRTUAL_ENV is not a place to run programs from.
    testing::EnvOverride relative("VIRTUAL_ENV", "venv");
    EXPECT_EQ(python_candidates(std::nullopt),
              (std::vector<std::string>{bad(), good(), "/usr/bin/python3"}));
  }
  testing::EnvOverride no_python("PATH", dir("missing"));
  EXPECT_EQ(python_candidates(std::nullopt), (std::vector<std::string>{"/usr/bin/python3"}));
}

TEST_F(FakePythons, RunsTheFirstInterpreterThatHasTheSolversPackages) {
  {
    testing::EnvOverride path("PATH", dir("good"));
    EXPECT_EQ(which_ran(quiet()), "['good', 0]");
  }
  {
    // python3 on PATH lacks NumPy: the build's interpreter runs the script.
    ConfiguredPythonOverride built(kTestPython);
    testing::EnvOverride path("PATH", dir("bad"));
    EXPECT_EQ(which_ran(quiet()), "[None, 0]");
  }
  {
    // An explicit interpreter without NumPy gives way to the next candidate.
    testing::EnvOverride path("PATH", dir("good"));
    EXPECT_EQ(which_ran(quiet(bad())), "['good', 0]");
  }
  {
    ConfiguredPythonOverride built(kTestPython);
    testing::EnvOverride path("PATH", dir("bad"));
    EXPECT_EQ(which_ran(quiet("/nonexistent/python3")), "[None, 0]");
  }
  {
    // An active virtual environment wins over python3 on PATH.
    std::filesystem::create_directories(dir("venv/bin"));
    write_exec(dir("venv/bin/python3"), std::string("#!/bin/sh\nZELMAR_TEST_WRAPPER=venv exec ") +
                                            kTestPython + " \"$@\"\n");
    testing::EnvOverride path("PATH", dir("good"));
    testing::EnvOverride venv("VIRTUAL_ENV", dir("venv"));
    EXPECT_EQ(which_ran(quiet()), "['venv', 0]");
  }
}

TEST_F(FakePythons, ExplainsWhyEachInterpreterWasRejected) {
  testing::EnvOverride path("PATH", dir("bad"));
  try {
    platform::run_script("results_container['gurobi_output'] = {}\n", "gurobi",
                         quiet("/nonexistent/python3"));
    ADD_FAILURE() << "gurobipy was found";
  } catch (const RuntimeError& e) {
    EXPECT_EQ(
        std::string(e.what()),
        "no Python 3 interpreter with gurobipy was found (tried /nonexistent/python3: [Errno 2] No "
        "such "
        "file or directory: '/nonexistent/python3'; " +
            bad() +
            ": ModuleNotFoundError: No module named 'gurobipy'; /usr/bin/python3: "
            "ModuleNotFoundError: No module named 'gurobipy'); the Gurobi solver needs Gurobi's "
            "Python package gurobipy and a Gurobi licence: install gurobipy for one of these "
            "interpreters (pip install gurobipy), activate a virtual environment that has it, or "
            "build with -DZELMAR_PYTHON=/path/to/python3");
  }
}

// A SciPy older than 1.15, whose HiGHS gives wrong optima, is passed over with the reason: every
// interpreter started with the stand-in's folder first on its module path reports SciPy 1.14.1
// (its sitecustomize sets the version before anything else runs).
TEST_F(FakePythons, PassesOverASciPyOlderThan115AndSaysWhy) {
  std::filesystem::create_directories(dir("old_scipy"));
  std::ofstream(dir("old_scipy/sitecustomize.py"))
      << "import scipy\nscipy.__version__ = '1.14.1'\n";
  const std::string old = dir("old/python3");
  std::filesystem::create_directories(dir("old"));
  write_exec(old,
             "#!/bin/sh\nPYTHONPATH=" + dir("old_scipy") + " exec " + kTestPython + " \"$@\"\n");
  const std::string reason =
      ": SciPy 1.14.1 is older than 1.15, whose HiGHS is the first that solves every model here "
      "right";
  {
    // The old one comes first; the build's interpreter after it runs the script.
    ConfiguredPythonOverride built(kTestPython);
    testing::EnvOverride path("PATH", dir("bad"));
    EXPECT_EQ(which_ran(quiet(old)), "[None, 0]");
  }
  // Where every interpreter reports the old SciPy, none runs the script, and the list of those
  // tried says why of each.
  testing::EnvOverride pythonpath("PYTHONPATH", dir("old_scipy"));
  testing::EnvOverride path("PATH", dir("good"));
  try {
    which_ran(quiet(old));
    ADD_FAILURE() << "a SciPy older than 1.15 ran the script";
  } catch (const RuntimeError& e) {
    EXPECT_EQ(std::string(e.what()),
              "no Python 3 interpreter with NumPy and SciPy 1.15 or newer was found (tried " + old +
                  reason + "; " + good() + reason + "; /usr/bin/python3" + reason +
                  "); install NumPy and SciPy for one of these interpreters (pip install numpy "
                  "'scipy>=1.15'), activate a virtual environment that has them, or build with "
                  "-DZELMAR_PYTHON=/path/to/python3");
  }
}

// A run folder that the harness cannot write in is reported as that, with the folder and the
// error, not as an unsuitable interpreter (no other interpreter is tried). The stand-in takes
// the folder's write permission away (as root, which needs none, it runs the harness as nobody)
// and then hands the line that starts the run to the real harness.
TEST_F(FakePythons, AnUnwritableRunFolderIsReportedAsThat) {
  std::filesystem::create_directories(dir("locked"));
  std::filesystem::create_directories(dir("tmp"));
  write_exec(dir_.file("locked/python3"),
             "#!/usr/bin/python3\n"
             "import os, sys\n"
             "line = sys.stdin.buffer.readline()\n"
             "if os.geteuid() != 0:\n"
             "    os.chmod(line[4:-1], 0o500)\n"
             "r, w = os.pipe()\n"
             "os.write(w, line)\n"
             "os.close(w)\n"
             "os.dup2(r, 0)\n"
             "if os.geteuid() == 0:\n"
             "    os.setgid(65534)\n"
             "    os.setuid(65534)\n"
             "os.execv('" +
                 std::string(kTestPython) + "', ['" + kTestPython + "'] + sys.argv[1:])\n");
  testing::EnvOverride tmp("TMPDIR", dir("tmp"));
  testing::EnvOverride path("PATH", dir("good"));
  try {
    platform::run_script("results_container['scipy_output'] = 1\n", "scipy",
                         quiet(dir_.file("locked/python3")));
    ADD_FAILURE() << "the script ran";
  } catch (const OSError& e) {
    const std::string text = e.what();
    const std::string start = "the run folder '" + dir("tmp") + "/zelmar-run-";
    EXPECT_EQ(text.rfind(start, 0), 0u) << text;
    const std::string end = "' cannot be written: [Errno 13] Permission denied";
    EXPECT_EQ(text.size() - start.size() - end.size(), 6u) << text;
    EXPECT_EQ(text.substr(text.size() - std::min(text.size(), end.size())), end);
  }
  EXPECT_TRUE(std::filesystem::is_empty(dir("tmp")));
}

}  // namespace
}  // namespace zelmar
