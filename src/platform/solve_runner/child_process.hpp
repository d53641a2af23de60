// Runs one program as a child process without a shell and forwards what it writes.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zelmar::platform::detail {

struct ChildOutcome {
  // The status from waitpid (meaningless when timed_out).
  int wait_status = 0;
  // The deadline passed; the child was killed.
  bool timed_out = false;
};

// Starts argv[0] (a path; no PATH search) with argv, the caller's environment, standard input
// from /dev/null, and standard output and standard error joined into one pipe whose bytes go to
// `sink` in order. Waits for the child, killing it at `deadline`. Raises OSError when the program
// cannot be started (errno in the message).
ChildOutcome run_child(const std::vector<std::string>& argv,
                       const std::function<void(std::string_view)>& sink,
                       std::optional<std::chrono::steady_clock::time_point> deadline);

// "exited with status 3", "was killed by signal 9 (Killed)".
std::string describe_wait_status(int wait_status);

}  // namespace zelmar::platform::detail
