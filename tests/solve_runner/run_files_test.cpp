// The files a run's interpreter leaves in the run folder and the host reads back (the outcome,
// the solution's names and values beside it), each swapped the moment it is in place for a link
// to /dev/zero, a link to a copy outside the folder, a sparse file of 1 TiB or a FIFO: the host
// refuses each at once, naming the file and what it is, and leaves nothing behind. The run goes
// through run_script_probe, so that a host that blocks or reads without end is only killed.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "solve_runner/long_solve.hpp"
#include "support/run_file_swap.hpp"
#include "support/run_program.hpp"
#include "support/scratch_dir.hpp"

namespace zelmar {
namespace {

// A result whose solution maps names to floats travels as three files: the outcome, the names
// ("x\ny", 3 bytes) and the values (2 x 8 bytes).
const char* const kScript =
    "results_container['scipy_output'] = {'status': 0, 'solution': {'x': 0.25, 'y': 4.0}}\n";

struct SwapCase {
  testing::RunFileSwap swap;
  const char* refusal;  // in "the solver script's result could not be read back (...)"
};

TEST(RunFiles, EachFileSwappedAsItAppearsIsRefusedAtOnce) {
  const SwapCase cases[] = {
      {{"outcome.json.values", "outcome.json.values", "zero"},
       "outcome.json.values is a symbolic link"},
      {{"outcome.json.values", "outcome.json.values", "outside"},
       "outcome.json.values is a symbolic link"},
      {{"outcome.json.values", "outcome.json.values", "sparse"},
       "outcome.json.values holds 1099511627776 bytes, not the 16 of its 2 values"},
      {{"outcome.json.values", "outcome.json.values", "fifo"}, "outcome.json.values is a FIFO"},
      {{"outcome.json.names", "outcome.json.names", "zero"},
       "outcome.json.names is a symbolic link"},
      {{"outcome.json.names", "outcome.json.names", "sparse"},
       "outcome.json.names holds 1099511627776 bytes, not the 3 the outcome announces"},
      {{"outcome.json.names", "outcome.json.names", "fifo"}, "outcome.json.names is a FIFO"},
      {{"outcome.json", "outcome.json", "zero"}, "outcome.json is a symbolic link"},
      {{"outcome.json", "outcome.json", "outside"}, "outcome.json is a symbolic link"},
      {{"outcome.json", "outcome.json", "sparse"},
       "outcome.json holds 1099511627776 bytes, more than the 1024 MiB an outcome may take"},
      {{"outcome.json", "outcome.json", "fifo"}, "outcome.json is a FIFO"},
  };
  testing::ScratchDir scripts;
  const std::string script = scripts.file("script.py");
  std::ofstream(script) << kScript;
  for (const SwapCase& c : cases) {
    SCOPED_TRACE(std::string(c.swap.target) + " as " + c.swap.kind);
    testing::ScratchDir tmp, marks;
    const std::string mark = marks.file("swapped");
    testing::RunOptions options;
    options.env = testing::swap_environment(c.swap, mark);
    options.env.emplace_back("TMPDIR", tmp.path());
    // The run takes about a second on a quiet machine.
    options.timeout_seconds = 30;
    testing::ProgramRun run = testing::run_program({RUN_SCRIPT_PROBE, script}, options);
    EXPECT_FALSE(run.timed_out);
    EXPECT_EQ(run.exit_code, 1) << run.out;
    EXPECT_EQ(run.err, std::string("error: the solver script's result could not be read back (") +
                           c.refusal + ")\n");
    EXPECT_TRUE(std::filesystem::exists(mark)) << "nothing was swapped";
    EXPECT_TRUE(testing::nothing_left(tmp.path(), 30))
        << testing::processes_mentioning(tmp.path()).size();
  }
}

}  // namespace
}  // namespace zelmar
