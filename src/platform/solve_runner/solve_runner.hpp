// The solve runner: compiles a model, runs the generated script in a Python interpreter that has
// NumPy and SciPy (or gurobipy) and returns the result mapping the script leaves behind.
//
// Each run gets a private folder (mode 0700, removed afterwards) holding the script, a small
// harness and the harness's outcome file. The interpreter runs as a child process started without
// a shell; it binds `results_container`, runs the script and writes the result mapping as JSON.
// What the script prints never reaches standard output: it is forwarded to standard error (or to
// SolveOptions::output).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/compiler/source_names.hpp"
#include "shared_types/errors.hpp"
#include "shared_types/value.hpp"

namespace zelmar::platform {

// A run ended early because a stop was asked for (SolveOptions::stop_requested, or a signal under
// ForegroundStopSignals). The child has ended and the run folder is gone when it is raised.
class SolveStopped : public PyError {
 public:
  explicit SolveStopped(int signal);
  // The signal the child was sent (SIGINT, SIGTERM).
  int signal() const noexcept { return signal_; }

 private:
  int signal_;
};

// While an object of this class lives, SIGINT, SIGTERM, SIGHUP and SIGQUIT (those the host does
// not ignore) stop a running script the orderly way: the signal goes on to the Python child's own
// process group (SIGQUIT as SIGTERM), what is still alive a moment later is killed, the run folder
// is removed and run_script raises SolveStopped; the host then ends as the signal would have
// ended it (end_by_signal). Outside a run the signals keep their usual effect: the program ends at
// once, with nothing to clean up (the run folder does not exist yet, and an interpreter started
// early dies with its parent). Meant for a program that runs its solves in the foreground; one at
// a time, per process.
class ForegroundStopSignals {
 public:
  ForegroundStopSignals();
  ~ForegroundStopSignals();
  ForegroundStopSignals(const ForegroundStopSignals&) = delete;
  ForegroundStopSignals& operator=(const ForegroundStopSignals&) = delete;
  // The first of these signals received while it lives, 0 when none.
  static int received();
};

// Ends the process as `sig` does by default (a shell then reports 128 + sig: 130 for SIGINT, 143
// for SIGTERM). Returns only when the signal could not end it.
void end_by_signal(int sig);

struct SolveOptions {
  // Interpreter to try first; then the build-time setting (CMake cache variable ZELMAR_PYTHON),
  // python3 on PATH and /usr/bin/python3. The first that imports what the solver needs is used.
  std::optional<std::string> python;
  // Seconds the call may take before it is stopped (TimeoutError), counted from its start: for
  // solve(), the compilation of the model and the generation of its script included; unset: no
  // limit.
  std::optional<double> timeout_seconds;
  // Receives the script's output (its prints and Python's error output) in order; unset: written
  // to standard error.
  std::function<void(std::string_view)> output;
  // Polled while the model compiles (solve(), every few milliseconds, from the compiler's thread)
  // and while the script runs: 0 to go on, else the signal (SIGINT, SIGTERM) that stops the run.
  // The child runs in a process group of its own then; it gets the signal there, what is left of
  // it is killed after stop_grace_seconds, and run_script raises SolveStopped.
  std::function<int()> stop_requested;
  double stop_grace_seconds = 1.0;
  // The compiler's size limit (OPLCompiler::max_size) for solve(); unset: from this machine's
  // memory.
  std::optional<std::uint64_t> max_size;
  // When set, receives how the run went: "whole" (a script run as written) or "program" (the
  // solver block run on the program sent as data, as solve() does for a SciPy model).
  std::string* run_mode = nullptr;
  // How solve()'s messages name the model and the data (OPLCompiler::names); unset: by the paths
  // solve() is given. A caller that writes texts into files of its own names them here (empty
  // names: by line and column).
  std::optional<SourceNames> names;
};

// Reads the files, compiles through OPLCompiler and runs the script; returns the result mapping
// (`status`, `objective_value`, `solution`, `stats`, and `message` on failure). A SciPy program
// with columns is not written as a script: the harness binds its arrays as the script's lines
// would and runs the script's solver block on them, with the same output and result. `solver` is
// the back-end key, "scipy" or "gurobi". File, compile and run failures raise (OSError,
// UnicodeDecodeError, SemanticError, RuntimeError, TimeoutError ...).
Value solve(const std::string& model_path, const std::optional<std::string>& data_path,
            const std::string& solver = "scipy", const SolveOptions& options = {});

// solve(), its result as py_json_dumps writes it (json.dumps(result, indent=2, sort_keys=True,
// default=str)), the text `zelmar solve` prints: the solution of a program sent as data is written
// straight from the values the run sends back and the names in their sorted order, which is found
// while the solver runs, without making the mapping of millions of entries first.
std::string solve_json(const std::string& model_path, const std::optional<std::string>& data_path,
                       const std::string& solver = "scipy", const SolveOptions& options = {});

// Runs an already generated script and returns its result mapping: the value the script stored
// in `results_container` under the back-end key followed by "_output". RuntimeError when no
// suitable interpreter is found, when the script raises, stores no result or its process dies;
// TimeoutError when the time limit passes; SolveStopped when a stop was asked for. The child's
// environment holds no language-model provider keys (OPENAI_API_KEY, GEMINI_API_KEY, any name
// ending in _API_KEY): a script may come from a model's reply. What the script prints reaches the
// output with its control characters (but line feeds and tabs) escaped, as "\x1b" and the like.
Value run_script(const std::string& script, const std::string& solver = "scipy",
                 const SolveOptions& options = {});

}  // namespace zelmar::platform
