// `zelmar solve` while the files its interpreter sends back are swapped the moment they are in
// place: the solution's values for a link to /dev/zero, a link to a copy outside the run folder,
// a sparse file of 1 TiB or a FIFO, the program file it reads the names from for a FIFO. Each is
// refused at once with the read-back error, and nothing is left; a stop signal ends zelmar
// however far it got. And a disk that fills while the interpreter writes its files back.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "solve_runner/long_solve.hpp"
#include "support/harness_faults.hpp"
#include "support/run_file_swap.hpp"
#include "zelmar_cli/scratch_program_fixture.hpp"

namespace zelmar {
namespace {

// max 3x + 2y with x + y <= 4, x + 3y <= 6, x <= 3: the vertices are (0,0), (3,0), (3,1),
// (1.5,1.5), (0,2); the best is (3,1) with 11. Its two values take 16 bytes.
const char* const kSmallLp =
    "dvar float+ x;\ndvar float+ y;\nmaximize 3 * x + 2 * y;\n"
    "subject to {\n  x + y <= 4;\n  x + 3 * y <= 6;\n  x <= 3;\n}\n";

const std::string kReadBack =
    "Error during solve/export: the solver script's result could not be read back (";

bool ends_with(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

class SolveRunFiles : public ScratchProgramTest {
 protected:
  void SetUp() override { write("lp.mod", kSmallLp); }
  // Options of a run whose interpreter swaps `swap`, with its run folder in `tmp`.
  testing::RunOptions swapping(const testing::RunFileSwap& swap, const testing::ScratchDir& tmp) {
    testing::RunOptions options;
    options.cwd = dir_.path();
    options.env = testing::swap_environment(swap, mark());
    options.env.emplace_back("TMPDIR", tmp.path());
    // A run takes about a second on a quiet machine.
    options.timeout_seconds = 30;
    return options;
  }
  std::string mark() const { return marks_.file("swapped"); }
  testing::ScratchDir marks_;
};

TEST_F(SolveRunFiles, EachSwappedFileIsRefusedAtOnce) {
  struct Case {
    testing::RunFileSwap swap;
    const char* refusal;
  };
  const Case cases[] = {
      {{"outcome.json.values", "outcome.json.values", "zero"},
       "outcome.json.values is a symbolic link"},
      {{"outcome.json.values", "outcome.json.values", "outside"},
       "outcome.json.values is a symbolic link"},
      {{"outcome.json.values", "outcome.json.values", "sparse"},
       "outcome.json.values holds 1099511627776 bytes, not the 16 of its 2 values"},
      {{"outcome.json.values", "outcome.json.values", "fifo"}, "outcome.json.values is a FIFO"},
      {{"outcome.json.values", "program.bin", "fifo"}, "program.bin is a FIFO"},
      {{"outcome.json", "outcome.json", "fifo"}, "outcome.json is a FIFO"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.swap.target) + " as " + c.swap.kind);
    std::filesystem::remove(mark());
    testing::ScratchDir tmp;
    auto run = testing::run_program({ZELMAR_PROGRAM, "solve", "lp.mod"}, swapping(c.swap, tmp));
    EXPECT_FALSE(run.timed_out);
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_TRUE(ends_with(run.err, kReadBack + c.refusal + ")\n")) << run.err;
    EXPECT_TRUE(std::filesystem::exists(mark())) << "nothing was swapped";
    EXPECT_TRUE(testing::nothing_left(tmp.path(), 30))
        << testing::processes_mentioning(tmp.path()).size();
  }
}

// SIGTERM once the values are a FIFO and the interpreter has gone: zelmar ends (by the signal, or
// with the refusal it reached first), and nothing is left.
TEST_F(SolveRunFiles, SigtermEndsItOnceTheValuesAreAFifo) {
  testing::ScratchDir tmp;
  const std::string pid_file = dir_.file("pid");
  auto running = std::async(std::launch::async, [&] {
    return testing::run_program(
        {"/bin/sh", "-c", "echo $$ > \"$1\" && exec \"$0\" solve lp.mod", ZELMAR_PROGRAM, pid_file},
        swapping({"outcome.json.values", "outcome.json.values", "fifo"}, tmp));
  });
  ASSERT_TRUE(testing::appears_within(mark(), 30));
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!testing::processes_mentioning(tmp.path(), true).empty() &&
         std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  int pid = 0;
  std::ifstream(pid_file) >> pid;
  ASSERT_GT(pid, 0);
  if (running.wait_for(std::chrono::seconds(0)) != std::future_status::ready) ::kill(pid, SIGTERM);
  auto run = running.get();
  EXPECT_FALSE(run.timed_out);
  const bool refused = run.exit_code == 1 && ends_with(run.err, kReadBack +
                                                                    "outcome.json.values is a "
                                                                    "FIFO)\n");
  EXPECT_TRUE(run.signal == SIGTERM || refused) << run.exit_code << "; " << run.err;
  EXPECT_EQ(run.out, "");
  EXPECT_TRUE(std::filesystem::is_empty(tmp.path()));
}

// Whether `err` ends with the line that says the run folder in `tmp` (zelmar-run- and six
// letters) cannot be written because its disk is full, as when it cannot be written at the start,
// and shows no traceback.
void expect_disk_full(const std::string& err, const std::string& tmp) {
  const std::string start = "Error during solve/export: the run folder '" + tmp + "/zelmar-run-";
  const std::string end = "' cannot be written: [Errno 28] No space left on device\n";
  const std::size_t at = err.rfind(start);
  ASSERT_NE(at, std::string::npos) << err;
  EXPECT_EQ(at == 0 || err[at - 1] == '\n', true) << err;
  EXPECT_EQ(err.size(), at + start.size() + 6 + end.size()) << err;
  EXPECT_TRUE(ends_with(err, end)) << err;
  EXPECT_EQ(err.find("Traceback"), std::string::npos) << err;
}

// The disk of the run folder, a small tmpfs, is filled the moment the interpreter has solved and
// opens its first file to write the solution back (a real full disk: its writes fail with ENOSPC
// when they reach it). The last line names the folder and the error; the run folder is gone, the
// filler alone is left. Both solvers: the writing back is the harness's, whichever script ran.
TEST_F(SolveRunFiles, ADiskThatFillsDuringTheSolveIsReportedAsSuch) {
  for (const char* solver : {"highs", "gurobi"}) {
    SCOPED_TRACE(solver);
    testing::SmallTmpfs tmp;
    if (!tmp.mounted()) GTEST_SKIP() << tmp.why_not();
    testing::RunOptions options;
    options.cwd = dir_.path();
    options.env = testing::disk_filling_environment(tmp.file("filler"));
    options.env.emplace_back("TMPDIR", tmp.path());
    options.timeout_seconds = 30;  // a run takes about a second on a quiet machine
    auto run =
        testing::run_program({ZELMAR_PROGRAM, "solve", "lp.mod", "--solver", solver}, options);
    if (run.err.find("no Python 3 interpreter with gurobipy") != std::string::npos)
      GTEST_SKIP() << "gurobipy is not installed: " << run.err;
    EXPECT_FALSE(run.timed_out);
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(run.out, "");
    expect_disk_full(run.err, tmp.path());
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(tmp.path()))
      left.push_back(entry.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{"filler"});
  }
}

// Where no tmpfs can be mounted: the interpreter's writes of the files it sends back fail with
// ENOSPC themselves.
TEST_F(SolveRunFiles, WritesRefusedByAFullDiskAreReportedAsSuch) {
  testing::ScratchDir tmp;
  testing::RunOptions options;
  options.cwd = dir_.path();
  options.env = testing::disk_full_environment();
  options.env.emplace_back("TMPDIR", tmp.path());
  options.timeout_seconds = 30;
  auto run = testing::run_program({ZELMAR_PROGRAM, "solve", "lp.mod"}, options);
  EXPECT_FALSE(run.timed_out);
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(run.out, "");
  expect_disk_full(run.err, tmp.path());
  EXPECT_TRUE(std::filesystem::is_empty(tmp.path()));
}

}  // namespace
}  // namespace zelmar
