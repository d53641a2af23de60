// What a host program's standard streams carry while the runner runs a script: the result is the
// host's to print; the script's prints and tracebacks go to standard error.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>

#include "support/run_program.hpp"
#include "test_support.hpp"

namespace zelmar {
namespace {

struct StreamCase {
  const char* name;
  std::string script;
  int exit_code;
  std::string out;
  std::string err_contains;
};

TEST(RunnerStreams, KeepStandardOutputForTheHost) {
  const StreamCase cases[] = {
      {"prints go to standard error",
       "import sys\nprint('Optimal solution found:')\nprint('x: 1.0')\nsys.stdout.write('raw')\n"
       "results_container['scipy_output'] = {'status': 'OPTIMAL'}\n",
       0, "{\n  \"status\": \"OPTIMAL\"\n}\n", "Optimal solution found:\nx: 1.0\nraw"},
      {"a C-level write to descriptor 1 too",
       "import os\nos.write(1, b'low level\\n')\nresults_container['scipy_output'] = {}\n", 0,
       "{}\n", "low level\n"},
      {"a failing script", "print('partial')\nraise ValueError('bad data')\n", 1, "",
       "ValueError: bad data\nerror: the solver script raised ValueError: bad data\n"},
      {"a script reading standard input gets end of file",
       "import sys\nresults_container['scipy_output'] = {'read': sys.stdin.read()}\n", 0,
       "{\n  \"read\": \"\"\n}\n", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::ScratchDir dir;
    std::ofstream(dir.file("s.py")) << c.script;
    auto run = testing::run_program({RUN_SCRIPT_PROBE, dir.file("s.py")});
    EXPECT_EQ(run.exit_code, c.exit_code);
    EXPECT_EQ(run.out, c.out);
    EXPECT_NE(run.err.find(c.err_contains), std::string::npos) << run.err;
  }
}

TEST(RunnerStreams, CtrlCEndsTheHostAndLeavesNoRunFolder) {
  testing::ScratchDir tmp;
  testing::ScratchDir dir;
  std::ofstream(dir.file("s.py")) << "import time\nprint('waiting', flush=True)\ntime.sleep(30)\n";
  testing::RunOptions options;
  options.env = {{"TMPDIR", tmp.path()}};
  options.own_process_group = true;  // Ctrl-C reaches the terminal's whole foreground group
  options.signal_after = std::make_pair(0.5, SIGINT);
  options.signal_after_text = "waiting\n";
  options.timeout_seconds = 60;
  auto run = testing::run_program({RUN_SCRIPT_PROBE, dir.file("s.py")}, options);
  EXPECT_EQ(run.signal, SIGINT);
  EXPECT_NE(run.err.find("waiting\n"), std::string::npos) << run.err;
  // The interpreter removes the folder once the host is gone.
  for (int i = 0; i < 1200 && !std::filesystem::is_empty(tmp.path()); ++i) ::usleep(50000);
  EXPECT_TRUE(std::filesystem::is_empty(tmp.path()));
}

}  // namespace
}  // namespace zelmar
