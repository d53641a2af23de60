// What run_script needs of ForegroundStopSignals (solve_runner.hpp): whether it is in force, the
// signal it has seen, and the count of runs in progress that decides whether a signal may still
// end the program outright.
#pragma once

namespace zelmar::platform::detail {

// Whether a ForegroundStopSignals object lives.
bool foreground_stop_signals_active();

// The signal received under ForegroundStopSignals, 0 when none.
int foreground_stop_signal();

// Marks a run in progress for its lifetime: a signal that arrives meanwhile is left to the run
// (which cleans up), not acted on at once.
class ForegroundRun {
 public:
  ForegroundRun();
  ~ForegroundRun();
  ForegroundRun(const ForegroundRun&) = delete;
  ForegroundRun& operator=(const ForegroundRun&) = delete;

 private:
  bool counted_;
};

}  // namespace zelmar::platform::detail
