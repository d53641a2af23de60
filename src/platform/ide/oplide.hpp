// The local IDE behind `zelmar ide`.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "shared_types/value.hpp"

namespace zelmar::platform {

// How long a solve may run in the IDE unless the options say otherwise.
inline constexpr double DEFAULT_SOLVE_TIME_LIMIT_SECONDS = 600;

// What the IDE asks of one solve: a time limit, and a question (asked while it runs) whether the
// answer is still wanted, false once the page has gone away or the IDE is stopping.
struct SolveControl {
  std::optional<double> timeout_seconds;
  std::function<bool()> cancelled = [] { return false; };
};

// What the IDE calls to solve and to export a model. The default goes through the solve runner and
// the compiler core; tests put fakes in its place.
struct IDEBackend {
  // (model path, data path or none, back-end key "scipy" or "gurobi", control) -> the result
  // mapping. The default ends the Python child when control.cancelled() turns true (raising
  // SolveStopped) or when the time limit passes (TimeoutError).
  std::function<Value(const std::string&, const std::optional<std::string>&, const std::string&,
                      const SolveControl&)>
      solve;
  // (model text, data text or none, back-end key) -> the generated script.
  std::function<std::string(const std::string&, const std::optional<std::string>&,
                            const std::string&)>
      export_script;
};

// The solve runner and OPLCompiler::compile_model.
IDEBackend default_ide_backend();

// How mainloop serves; the defaults are what `zelmar ide` uses.
struct IDEOptions {
  // The only directory whose files the page may open and save; unset: the working directory.
  std::optional<std::filesystem::path> root;
  // Port on 127.0.0.1; 0: a free one.
  int port = 0;
  // Start the desktop's browser on the page (only when the machine has a display and an opener).
  bool open_browser = true;
  // Unset: default_ide_backend().
  std::optional<IDEBackend> backend;
  // Longest run of one Solve, in seconds; 0 or less: no limit.
  double solve_time_limit_seconds = DEFAULT_SOLVE_TIME_LIMIT_SECONDS;
  // Called once the server listens, with the page's address (token included).
  std::function<void(const std::string& url)> on_ready;
};

class OPLIDE {
 public:
  // `debug` raises the loggers to debug level.
  explicit OPLIDE(bool debug = false);
  OPLIDE(bool debug, IDEOptions options);
  // Serves the IDE until the page's Quit, Ctrl-C or SIGTERM; blocks. Prints the page's address.
  // A signal stops it promptly even during a solve: the solve's Python child is ended and the
  // temporary folders are removed before mainloop returns.
  void mainloop();

 private:
  bool debug_;
  IDEOptions options_;
};

}  // namespace zelmar::platform
