// Ctrl-C and SIGTERM during a real long solve: zelmar ends the Python child (which sits inside
// HiGHS and cannot see the interrupt), removes its run folder and ends as the signal ends a
// program, so that a shell reports 130 or 143.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>

#include "solve_runner/long_solve.hpp"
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
    options.timeout_seconds = 60;
    const auto start = std::chrono::steady_clock::now();
    auto run = testing::run_program({ZELMAR_PROGRAM, "solve", "long.mod"}, options);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_FALSE(run.timed_out);
    EXPECT_EQ(run.signal, c.signal) << "exit code " << run.exit_code << "; " << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err.find("Error during solve/export"), std::string::npos) << run.err;
    // Three seconds before the signal, a grace of one, and some slack for a busy machine.
    EXPECT_LT(seconds, 15.0);
    EXPECT_TRUE(testing::processes_mentioning(tmp.path()).empty());
    EXPECT_TRUE(std::filesystem::is_empty(tmp.path()));
  }
}

}  // namespace
}  // namespace zelmar
