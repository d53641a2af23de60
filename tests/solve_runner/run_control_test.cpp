// What the host controls about a run: stopping it on request (a real long solve inside HiGHS),
// the environment the script sees (no provider keys) and the output it forwards (no raw control
// characters).
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <optional>

#include "long_solve.hpp"
#include "platform/solve_runner/escaped_output.hpp"
#include "platform/solve_runner/solve_runner.hpp"
#include "shared_types/pytext.hpp"
#include "test_support.hpp"

namespace zelmar {
namespace {

using Clock = std::chrono::steady_clock;

// The host has no direct handle on the solver here: it passes a callback that the runner polls
// while the script runs, and the callback decides when the stop is due. The test then checks the
// exception, the delay, and that no process or run folder remains.
TEST(RunControl, AStopRequestEndsALongSolveAndLeavesNothingBehind) {
  testing::ScratchDir tmp;
  // TMPDIR points at an empty folder of this test's own, so anything the run leaves there shows in
  // the is_empty check at the end.
  testing::EnvOverride tmpdir("TMPDIR", tmp.path());
  std::string output;
  platform::SolveOptions o = testing::options_into(output);
  const auto start = Clock::now();
  int asked = 0;
  std::optional<Clock::time_point> stop_asked;
  // Returning 0 lets the run go on; a signal number asks for a stop. The time of the first request
  // is kept and not overwritten, so later polls still return SIGTERM while the delay is measured
  // from that first one.
  o.stop_requested = [&] {
    ++asked;
    // Once the script reports that it is inside the solver, and a moment more.
    if (!stop_asked && output.find("solving\n") != std::string::npos &&
        Clock::now() - start > std::chrono::milliseconds(1500))
      stop_asked = Clock::now();
    return stop_asked ? SIGTERM : 0;
  };
  o.stop_grace_seconds = 0.5;
  try {
    platform::run_script(testing::long_solve_script(), "scipy", o);
    ADD_FAILURE() << "the solve was not stopped";
  } catch (const platform::SolveStopped& e) {
    EXPECT_EQ(e.signal(), SIGTERM);
    EXPECT_EQ(e.type_name(), "SolveStopped");
    EXPECT_EQ(std::string(e.what()), "the solve was stopped by signal 15 (Terminated)");
  }
  // Prompt once asked (a grace of half a second and slack for a busy machine); how long Python
  // took to start before that depends on the machine's load.
  ASSERT_TRUE(stop_asked);
  EXPECT_LT(Clock::now() - *stop_asked, std::chrono::seconds(10));
  // The request comes at the earliest 1.5 seconds after the start, so the callback must have been
  // polled repeatedly during the run, not just once at the beginning.
  EXPECT_GT(asked, 5);
  EXPECT_NE(output.find("solving\n"), std::string::npos) << output;
  EXPECT_TRUE(testing::processes_mentioning(tmp.path()).empty());
  EXPECT_TRUE(std::filesystem::is_empty(tmp.path()));
}

TEST(RunControl, AStopAskedForBeforeTheStartRunsNothing) {
  testing::ScratchDir tmp;
  testing::EnvOverride tmpdir("TMPDIR", tmp.path());
  std::string output;
  platform::SolveOptions o = testing::options_into(output);
  // Nonzero from the first poll on, so the stop is already pending when run_script is called.
  o.stop_requested = [] { return SIGINT; };
  EXPECT_THROW(platform::run_script("print('ran')\n", "scipy", o), platform::SolveStopped);
  EXPECT_EQ(output, "");
  EXPECT_TRUE(std::filesystem::is_empty(tmp.path()));
}

TEST(RunControl, TheScriptSeesNoProviderKeys) {
  testing::EnvOverride openai("OPENAI_API_KEY", "sk-secret-1");
  testing::EnvOverride gemini("GEMINI_API_KEY", "secret-2");
  testing::EnvOverride other("ANTHROPIC_API_KEY", "secret-3");
  // A control: it must come through, so the test cannot pass merely because the script got an
  // empty environment.
  testing::EnvOverride kept("ZELMAR_TEST_KEPT", "kept");
  std::string output;
  Value v = platform::run_script(
      "import os\nresults_container['scipy_output'] = sorted(k for k in os.environ "
      "if k.endswith('_API_KEY') or k == 'ZELMAR_TEST_KEPT')\n",
      "scipy", testing::options_into(output));
  EXPECT_EQ(py_repr(v), "['ZELMAR_TEST_KEPT']");
}

// The script's OpenBLAS runs on one thread unless the user chose a number of threads.
TEST(RunControl, OpenBlasGetsOneThreadUnlessTheUserChoseOther) {
  const std::string script =
      "import os\nresults_container['scipy_output'] = os.environ.get('OPENBLAS_NUM_THREADS')\n";
  std::string output;
  {
    // The variable must be absent here, not overridden. Its text is copied first, because the
    // pointer getenv returns may not survive unsetenv, and it is put back before the second half
    // sets its own value.
    const char* before = std::getenv("OPENBLAS_NUM_THREADS");
    std::optional<std::string> saved;
    if (before) saved = before;
    ::unsetenv("OPENBLAS_NUM_THREADS");
    EXPECT_EQ(py_repr(platform::run_script(script, "scipy", testing::options_into(output))), "'1'");
    if (saved) ::setenv("OPENBLAS_NUM_THREADS", saved->c_str(), 1);
  }
  testing::EnvOverride chosen("OPENBLAS_NUM_THREADS", "3");
  EXPECT_EQ(py_repr(platform::run_script(script, "scipy", testing::options_into(output))), "'3'");
}

TEST(RunControl, PrintedControlCharactersArriveEscaped) {
  std::string output;
  // The last writes split a character across flushes: C2 alone, then 9B C2. Joined, C2 9B is the
  // control character U+009B and arrives as \x9b, while the final C2 has no partner and arrives as
  // it is. Tab and newline pass raw; carriage return is escaped.
  platform::run_script(
      "import sys\nprint('col_\\x1b[31mred\\x07 \\r\\ttab \\x7f \\u009b2J caf\\u00e9 \\u20ac')\n"
      "sys.stdout.flush()\nsys.stdout.buffer.write(b'\\xc2')\nsys.stdout.flush()\n"
      "sys.stdout.buffer.write(b'\\x9b\\xc2')\nsys.stdout.flush()\n"
      "results_container['scipy_output'] = {}\n",
      "scipy", testing::options_into(output));
  EXPECT_EQ(output,
            "col_\\x1b[31mred\\x07 \\r\ttab \\x7f \\x9b2J caf\xc3\xa9 \xe2\x82\xac\n\\x9b\xc2");
}

TEST(RunControl, AnErrorMessageQuotingDataArrivesEscaped) {
  std::string output;
  try {
    platform::run_script("raise ValueError('bad name x_\\x1b]0;pwned\\x07')\n", "scipy",
                         testing::options_into(output));
    ADD_FAILURE() << "no error";
  } catch (const RuntimeError& e) {
    EXPECT_EQ(std::string(e.what()),
              "the solver script raised ValueError: bad name x_\\x1b]0;pwned\\x07");
  }
  // Covers what was forwarded as output, beside the exception's text checked above.
  EXPECT_EQ(output.find('\x1b'), std::string::npos) << output;
}

TEST(RunControl, EscapingHoldsAcrossPieces) {
  std::string out;
  platform::detail::EscapedOutput escaped([&](std::string_view t) { out.append(t); });
  // A piece ending in C2 cannot be judged until the next one arrives: C2 85 is a control character
  // and becomes \x85, C2 A9 is a printable one and passes unchanged.
  for (std::string_view piece : {"a\xc2", "\x85z\xc2", "\xa9\x1b", "\n"}) escaped.write(piece);
  escaped.finish();
  EXPECT_EQ(out, "a\\x85z\xc2\xa9\\x1b\n");
}

}  // namespace
}  // namespace zelmar
