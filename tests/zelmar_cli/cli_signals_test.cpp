// Ctrl-C and SIGTERM during a real long solve: zelmar ends the Python child (which sits inside
// HiGHS and cannot see the interrupt), removes its run folder and ends as the signal ends a
// program, so that a shell reports 130 or 143.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "solve_runner/long_solve.hpp"
#include "support/harness_faults.hpp"
#include "zelmar_cli/scratch_program_fixture.hpp"

namespace zelmar {
namespace {

struct SignalCase {
  const char* name;
  int signal;
  bool whole_group;  // as a terminal's Ctrl-C reaches the foreground group
};

class SolveSignals : public ScratchProgramTest {};

TEST_F(SolveSignals, EndTheChildAndRemoveTheRunFolder) {
  write("long.mod", testing::long_solve_model());
  const SignalCase cases[] = {
      {"SIGINT to zelmar alone", SIGINT, false},
      {"SIGINT to the whole group", SIGINT, true},
      {"SIGTERM to zelmar alone", SIGTERM, false},
  };
  for (const SignalCase& c : cases) {
    SCOPED_TRACE(c.name);
    testing::ScratchDir tmp;
    testing::RunOptions options;
    options.cwd = dir_.path();
    options.env = {{"TMPDIR", tmp.path()}};
    options.own_process_group = c.whole_group;
    options.signal_after = std::make_pair(3.0, c.signal);
    options.timeout_seconds = 120;
    const auto start = std::chrono::steady_clock::now();
    auto run = testing::run_program({ZELMAR_PROGRAM, "solve", "long.mod"}, options);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_FALSE(run.timed_out);
    EXPECT_EQ(run.signal, c.signal) << "exit code " << run.exit_code << "; " << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err.find("Error during solve/export"), std::string::npos) << run.err;
    // Three seconds before the signal and a grace of one; a run that went on would solve for
    // minutes, into the time limit.
    EXPECT_LT(seconds, 60.0);
    EXPECT_TRUE(testing::nothing_left(tmp.path(), 60))
        << testing::processes_mentioning(tmp.path()).size();
  }
}

// Ctrl-C (SIGINT to the whole group, as a terminal sends it) while the interpreter runs Python
// code of the solve (held there until the signal comes, both solvers): the interrupt is told by
// zelmar ending as SIGINT ends a program, with no traceback of the interpreter's KeyboardInterrupt
// above it; nothing is left.
TEST_F(SolveSignals, ACtrlCInThePythonCodeOfTheSolveShowsNoTraceback) {
  // max x with x <= 2: 2 (the solve never gets that far).
  write("small.mod", "dvar float+ x;\nmaximize x;\nsubject to {\n  x <= 2;\n}\n");
  for (const char* solver : {"highs", "gurobi"}) {
    SCOPED_TRACE(solver);
    testing::ScratchDir tmp;
    testing::RunOptions options;
    options.cwd = dir_.path();
    options.env = testing::holding_environment();
    options.env.emplace_back("TMPDIR", tmp.path());
    options.own_process_group = true;
    options.signal_after = std::make_pair(0.0, SIGINT);
    options.signal_after_text = "holding";
    // The interpreter holds for minutes: a run that missed the signal runs into this bound.
    options.timeout_seconds = 60;
    auto run =
        testing::run_program({ZELMAR_PROGRAM, "solve", "small.mod", "--solver", solver}, options);
    if (run.err.find("no Python 3 interpreter with gurobipy") != std::string::npos)
      GTEST_SKIP() << "gurobipy is not installed: " << run.err;
    EXPECT_FALSE(run.timed_out);
    EXPECT_EQ(run.signal, SIGINT) << "exit code " << run.exit_code << "; " << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find("holding\n"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("Traceback"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("KeyboardInterrupt"), std::string::npos) << run.err;
    EXPECT_TRUE(testing::nothing_left(tmp.path(), 60))
        << testing::processes_mentioning(tmp.path()).size();
  }
}

// A model that takes many seconds to compile: nine million combinations of its loop, none of
// which passes the filter.
const char* const kSlowToCompile =
    "range R = 1..3000;\ndvar float+ x;\nminimize x;\nsubject to {\n"
    "  forall(i in R, j in R : i == j + 5000) x >= i;\n}\n";

// Every stop signal, SIGKILL included, while the model still compiles (the interpreter started
// early is already running) and while HiGHS solves: the program ends by the signal and leaves no
// process and no folder.
TEST_F(SolveSignals, EveryStopAtEveryPhaseLeavesNothing) {
  write("slow.mod", kSlowToCompile);
  write("long.mod", testing::long_solve_model());
  struct Phase {
    const char* name;
    const char* model;
    double signal_after;
  };
  const Phase phases[] = {{"compiling", "slow.mod", 1.5}, {"solving", "long.mod", 3.0}};
  for (const Phase& phase : phases) {
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGKILL}) {
      SCOPED_TRACE(std::string(phase.name) + ", " + ::strsignal(sig));
      testing::ScratchDir tmp;
      testing::RunOptions options;
      options.cwd = dir_.path();
      options.env = {{"TMPDIR", tmp.path()}};
      options.signal_after = std::make_pair(phase.signal_after, sig);
      options.timeout_seconds = 60;
      auto run = testing::run_program({ZELMAR_PROGRAM, "solve", phase.model}, options);
      EXPECT_FALSE(run.timed_out);
      EXPECT_EQ(run.signal, sig) << "exit code " << run.exit_code << "; " << run.err;
      EXPECT_EQ(run.out, "");
      EXPECT_TRUE(testing::nothing_left(tmp.path(), 60))
          << testing::processes_mentioning(tmp.path()).size();
    }
  }
}

// While zelmar writes the result: its standard output is a FIFO that the test opens but never
// reads, so the write of a result larger than the pipe holds blocks; once the first bytes are
// there, every stop signal ends zelmar and nothing is left (the child and the run folder went with
// the solve).
TEST_F(SolveSignals, EveryStopWhileWritingTheResultLeavesNothing) {
  std::string model = "dvar float+ x[1..20000];\nminimize sum(i in 1..20000) x[i];\n";
  write("wide.mod", model);
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGKILL}) {
    SCOPED_TRACE(::strsignal(sig));
    testing::ScratchDir tmp;
    const std::string fifo = dir_.file("out.fifo");
    const std::string pid_file = dir_.file("pid");
    std::filesystem::remove(fifo);
    std::filesystem::remove(pid_file);
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Opened without blocking and never read: the writer fills the pipe and waits.
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    testing::RunOptions options;
    options.cwd = dir_.path();
    options.env = {{"TMPDIR", tmp.path()}};
    options.timeout_seconds = 60;
    auto run = std::async(std::launch::async, [&] {
      return testing::run_program(
          {"/bin/sh", "-c", "echo $$ > \"$1\" && exec \"$0\" solve wide.mod > \"$2\"",
           ZELMAR_PROGRAM, pid_file, fifo},
          options);
    });
    // The first bytes of the result are in the pipe: zelmar is writing.
    pollfd ready{reader, POLLIN, 0};
    ASSERT_EQ(::poll(&ready, 1, 60000), 1);
    int pid = 0;
    std::ifstream(pid_file) >> pid;
    ASSERT_GT(pid, 0);
    ::kill(pid, sig);
    auto result = run.get();
    ::close(reader);
    EXPECT_EQ(result.signal, sig) << "exit code " << result.exit_code << "; " << result.err;
    EXPECT_TRUE(testing::nothing_left(tmp.path(), 60));
  }
}

// Whether `folder` holds a temporary of a replacement of `name` (".name.zelmar-...").
bool temporary_beside(const std::string& folder, const std::string& name) {
  const std::string prefix = "." + name + ".zelmar-";
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    if (entry.path().filename().string().rfind(prefix, 0) == 0) return true;
  return false;
}

// While zelmar writes --out-file: the test watches the file's folder (inotify) and sends the
// signal the moment the temporary beside the file is created, while a script of some megabytes is
// written and flushed to disk. The program still ends by the signal, no temporary stays behind,
// and the file is the whole script (the write had begun; it is finished, then the program ends).
// A run that ended before the signal could reach it is tried again.
TEST_F(SolveSignals, EveryStopWhileWritingTheOutFileLeavesNoTemporary) {
  write("rows.mod",
        "range R = 1..100000;\ndvar float+ x[R];\nminimize sum(i in R) x[i];\n"
        "subject to {\n  forall(i in R) x[i] >= i;\n}\n");
  auto whole = run({"solve", "rows.mod", "--out", "py", "--out-file", "whole.py"});
  ASSERT_EQ(whole.exit_code, 0) << whole.err;
  std::stringstream expected;
  expected << std::ifstream(dir_.file("whole.py"), std::ios::binary).rdbuf();
  ASSERT_GT(expected.str().size(), 1000000u);
  const std::string out_dir = dir_.file("out");
  std::filesystem::create_directory(out_dir);
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
    SCOPED_TRACE(::strsignal(sig));
    bool stopped_while_writing = false;
    for (int attempt = 0; attempt < 4 && !stopped_while_writing; ++attempt) {
      std::filesystem::remove(out_dir + "/script.py");
      const std::string pid_file = dir_.file("pid");
      std::filesystem::remove(pid_file);
      const int watch = ::inotify_init1(IN_CLOEXEC);
      ASSERT_GE(watch, 0);
      ASSERT_GE(::inotify_add_watch(watch, out_dir.c_str(), IN_CREATE), 0);
      testing::RunOptions options;
      options.cwd = dir_.path();
      options.timeout_seconds = 120;
      auto running = std::async(std::launch::async, [&] {
        const std::string command =
            "echo $$ > \"$1\" && exec \"$0\" solve rows.mod --out py --out-file out/script.py";
        return testing::run_program({"/bin/sh", "-c", command, ZELMAR_PROGRAM, pid_file}, options);
      });
      // The first file created in the folder is the temporary.
      pollfd ready{watch, POLLIN, 0};
      ASSERT_EQ(::poll(&ready, 1, 120000), 1);
      int pid = 0;
      std::ifstream(pid_file) >> pid;
      ASSERT_GT(pid, 0);
      ::kill(pid, sig);
      alignas(inotify_event) char events[4096];
      const ssize_t got = ::read(watch, events, sizeof events);
      ::close(watch);
      ASSERT_GT(got, 0);
      const auto* first = reinterpret_cast<const inotify_event*>(events);
      EXPECT_EQ(std::string(first->name).rfind(".script.py.zelmar-", 0), 0u) << first->name;
      auto result = running.get();
      EXPECT_FALSE(result.timed_out);
      EXPECT_FALSE(temporary_beside(out_dir, "script.py"));
      if (result.exit_code == 0 && result.signal == 0) continue;  // done before the signal came
      stopped_while_writing = true;
      EXPECT_EQ(result.signal, sig) << "exit code " << result.exit_code << "; " << result.err;
      std::stringstream written;
      written << std::ifstream(out_dir + "/script.py", std::ios::binary).rdbuf();
      EXPECT_TRUE(written.str() == expected.str()) << written.str().size() << " bytes";
    }
    EXPECT_TRUE(stopped_while_writing) << "every run ended before the signal reached it";
  }
}

// SIGKILL the moment the --out-file temporary is created (inotify on its folder): no handler
// runs, yet the cleanup helper was told the temporary's name before it was made and removes it;
// the earlier file stays as it was. The write takes milliseconds, and on a busy machine the kill
// may come only after it is done and renamed: such an attempt says nothing and is made again
// (with the earlier file put back), until a kill lands while the file is written.
TEST_F(SolveSignals, AKillWhileWritingTheOutFileLeavesNoTemporary) {
  write("rows.mod",
        "range R = 1..100000;\ndvar float+ x[R];\nminimize sum(i in R) x[i];\n"
        "subject to {\n  forall(i in R) x[i] >= i;\n}\n");
  const std::string out_dir = dir_.file("out");
  std::filesystem::create_directory(out_dir);
  auto contents = [&] {
    std::stringstream written;
    written << std::ifstream(out_dir + "/script.py", std::ios::binary).rdbuf();
    return written.str();
  };
  int landed = 0;
  for (int attempt = 0; attempt < 30 && landed < 2; ++attempt) {
    SCOPED_TRACE(attempt);
    std::ofstream(out_dir + "/script.py", std::ios::trunc) << "EARLIER";
    const std::string pid_file = dir_.file("pid");
    std::filesystem::remove(pid_file);
    const int watch = ::inotify_init1(IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(::inotify_add_watch(watch, out_dir.c_str(), IN_CREATE), 0);
    testing::RunOptions options;
    options.cwd = dir_.path();
    options.timeout_seconds = 120;
    auto running = std::async(std::launch::async, [&] {
      const std::string command =
          "echo $$ > \"$1\" && exec \"$0\" solve rows.mod --out py --out-file out/script.py";
      return testing::run_program({"/bin/sh", "-c", command, ZELMAR_PROGRAM, pid_file}, options);
    });
    pollfd ready{watch, POLLIN, 0};
    ASSERT_EQ(::poll(&ready, 1, 120000), 1);
    int pid = 0;
    std::ifstream(pid_file) >> pid;
    ASSERT_GT(pid, 0);
    ::kill(pid, SIGKILL);
    ::close(watch);
    auto result = running.get();
    bool gone = false;
    // The helper removes it once it sees zelmar gone (the wait bounds a hang).
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!gone && std::chrono::steady_clock::now() < until) {
      gone = !temporary_beside(out_dir, "script.py");
      if (!gone) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_TRUE(gone);
    const std::string written = contents();
    if (written == "EARLIER") {
      // The kill landed before the rename.
      EXPECT_EQ(result.signal, SIGKILL);
      ++landed;
      continue;
    }
    // Too late: the whole script was written and renamed over the earlier file.
    EXPECT_EQ(written.rfind("import ", 0), 0u) << written.substr(0, 200);
    EXPECT_NE(written.find("results_container['scipy_output']"), std::string::npos);
  }
  EXPECT_GE(landed, 1) << "no kill landed while the file was written";
}

// The program a process runs and its parent's id, from /proc (empty and 0 once it is gone).
std::string program_of(int pid) {
  std::error_code ec;
  return std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/exe", ec).string();
}
int parent_of(int pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat((std::istreambuf_iterator<char>(in)), {});
  const std::size_t close = stat.rfind(')');
  if (close == std::string::npos) return 0;
  std::istringstream rest(stat.substr(close + 1));
  std::string state;
  int parent = 0;
  rest >> state >> parent;
  return parent;
}

// Whether a process holds its standard input open and nothing else, as the cleanup helper does
// once it has closed what it inherited (a Python child not yet started holds its pipes).
bool holds_only_its_input(int pid) {
  std::error_code ec;
  std::vector<std::string> fds;
  for (const auto& e :
       std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec))
    fds.push_back(e.path().filename().string());
  return fds == std::vector<std::string>{"0"};
}

// The cleanup helper of a zelmar run with this TMPDIR: the process that zelmar forks (zelmar
// too, unlike the Python child) and stops once it is there; 0 when none showed within seconds.
int stop_the_helper(const std::string& tmp, double seconds) {
  const std::string zelmar = std::filesystem::canonical(ZELMAR_PROGRAM).string();
  const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < until) {
    for (int pid : testing::processes_mentioning(tmp)) {
      if (program_of(pid) == zelmar && program_of(parent_of(pid)) == zelmar &&
          holds_only_its_input(pid)) {
        ::kill(pid, SIGSTOP);
        return pid;
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return 0;
}

// With its cleanup helper stopped (SIGSTOP) while the model compiles, zelmar still prints the
// result and ends, and a SIGTERM during the solve still ends it: the helper is on the path of
// neither. Let go again, the helper finds nothing to remove and ends.
TEST_F(SolveSignals, AStoppedHelperHoldsUpNeitherTheResultNorAStop) {
  // A model that compiles for about a second (a million combinations of its loop, none of which
  // passes the filter): time enough to find and stop the helper, which shows at once.
  write("slow.mod",
        "range R = 1..1000;\ndvar float+ x;\nminimize x;\nsubject to {\n"
        "  forall(i in R, j in R : i == j + 5000) x >= i;\n}\n");
  write("long.mod", testing::long_solve_model());
  struct Case {
    const char* model;
    std::optional<std::pair<double, int>> signal_after;
  };
  const Case cases[] = {{"slow.mod", std::nullopt}, {"long.mod", std::make_pair(3.0, SIGTERM)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.model);
    testing::ScratchDir tmp;
    testing::RunOptions options;
    options.cwd = dir_.path();
    options.env = {{"TMPDIR", tmp.path()}};
    options.signal_after = c.signal_after;
    // A hang runs into this limit; each case takes a few seconds on a quiet machine.
    options.timeout_seconds = 120;
    const auto start = std::chrono::steady_clock::now();
    auto running = std::async(std::launch::async, [&] {
      return testing::run_program({ZELMAR_PROGRAM, "solve", c.model}, options);
    });
    const int helper = stop_the_helper(tmp.path(), 60);
    auto run = running.get();
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ASSERT_GT(helper, 0) << "no cleanup helper showed";
    ::kill(helper, SIGCONT);
    EXPECT_FALSE(run.timed_out);
    if (c.signal_after) {
      EXPECT_EQ(run.signal, SIGTERM) << "exit code " << run.exit_code << "; " << run.err;
      EXPECT_EQ(run.out, "");
    } else {
      EXPECT_EQ(run.exit_code, 0) << run.err;
      // x >= 0 alone, minimised: x = 0.
      EXPECT_NE(run.out.find("\"objective_value\": 0.0"), std::string::npos) << run.out;
      EXPECT_NE(run.out.find("\"status\": \"OPTIMAL\""), std::string::npos) << run.out;
    }
    EXPECT_LT(seconds, 100.0);
    EXPECT_TRUE(testing::nothing_left(tmp.path(), 60))
        << testing::processes_mentioning(tmp.path()).size();
  }
}

// SIGKILL the moment the run folder is created (the test watches TMPDIR with inotify): the
// cleanup helper was told the folder's name before it was made, so no empty zelmar-run-* stays.
// A few tries, since the kill lands at a slightly different point each time.
TEST_F(SolveSignals, AKillAsTheRunFolderIsMadeLeavesNoFolder) {
  write("c.mod", "dvar float+ x;\nminimize x;\nsubject to {\n  x >= 2;\n}\n");
  for (int attempt = 0; attempt < 5; ++attempt) {
    SCOPED_TRACE(attempt);
    testing::ScratchDir tmp;
    const std::string pid_file = dir_.file("pid");
    std::filesystem::remove(pid_file);
    const int watch = ::inotify_init1(IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(::inotify_add_watch(watch, tmp.path().c_str(), IN_CREATE), 0);
    testing::RunOptions options;
    options.cwd = dir_.path();
    options.env = {{"TMPDIR", tmp.path()}};
    options.timeout_seconds = 60;
    auto running = std::async(std::launch::async, [&] {
      return testing::run_program({"/bin/sh", "-c", "echo $$ > \"$1\" && exec \"$0\" solve c.mod",
                                   ZELMAR_PROGRAM, pid_file},
                                  options);
    });
    pollfd ready{watch, POLLIN, 0};
    ASSERT_EQ(::poll(&ready, 1, 60000), 1);
    int pid = 0;
    std::ifstream(pid_file) >> pid;
    ASSERT_GT(pid, 0);
    ::kill(pid, SIGKILL);
    alignas(inotify_event) char events[4096];
    const ssize_t got = ::read(watch, events, sizeof events);
    ::close(watch);
    ASSERT_GT(got, 0);
    const auto* first = reinterpret_cast<const inotify_event*>(events);
    EXPECT_EQ(std::string(first->name).rfind("zelmar-run-", 0), 0u) << first->name;
    auto run = running.get();
    EXPECT_EQ(run.signal, SIGKILL);
    EXPECT_TRUE(testing::nothing_left(tmp.path(), 60))
        << testing::processes_mentioning(tmp.path()).size();
  }
}

}  // namespace
}  // namespace zelmar
