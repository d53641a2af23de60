// Stopping long work of this thread (the compilation of a model and the generation of its script)
// from outside: a call that its client cancels, a time limit that passes, a server whose input
// has closed.
//
// The work polls (poll_stop) in the steps of its loops; a poll counts down and only every
// kStopPollSteps polls asks the check that a WorkStopScope installed for the thread, so a poll
// in a loop's every step costs a decrement. A check ends the work by throwing; what it throws is
// kept by the scope and the work is unwound by WorkStopped, a type no handler of the work's own
// takes for a fault of the model (it is no std::exception), and every later poll throws it
// again. The owner of the scope catches WorkStopped and raises what the check threw
// (rethrow_stop).
#pragma once

#include <cstdint>
#include <exception>
#include <functional>

namespace zelmar {

// Polls between two asks of the check: at a few nanoseconds a step, some tens of microseconds,
// and at a microsecond a step (a value evaluated, a name written) a few milliseconds.
inline constexpr std::uint32_t kStopPollSteps = 1u << 12;

// What unwinds the work once its check has thrown.
struct WorkStopped {};

namespace detail {
// constinit: no initialisation to run on a thread's first use, so a poll is one decrement of a
// thread-local word, with no call.
extern constinit thread_local std::uint32_t t_stop_countdown;
// Asks the check of the thread's scope (if any); throws WorkStopped once it has thrown.
void stop_poll_due();
}  // namespace detail

// One step of long work: every kStopPollSteps calls, the thread's check is asked.
inline void poll_stop() {
  if (--detail::t_stop_countdown == 0) [[unlikely]]
    detail::stop_poll_due();
}

// Installs `check` as the check of the polls of this thread while it lives (an empty one: no
// stop). Scopes nest; the inner one's check is asked.
class WorkStopScope {
 public:
  explicit WorkStopScope(std::function<void()> check);
  ~WorkStopScope();
  WorkStopScope(const WorkStopScope&) = delete;
  WorkStopScope& operator=(const WorkStopScope&) = delete;

  // Raises what the check threw; call it where WorkStopped reaches the scope's owner.
  [[noreturn]] void rethrow_stop() const;

 private:
  friend void detail::stop_poll_due();
  std::function<void()> check_;
  std::exception_ptr thrown_;
  WorkStopScope* outer_;
};

// Runs `work` under a WorkStopScope of `check`: its result, or what the check threw once a poll
// of the work found it throwing.
template <class Work>
decltype(auto) stoppable(std::function<void()> check, Work&& work) {
  WorkStopScope scope(std::move(check));
  try {
    return std::forward<Work>(work)();
  } catch (const WorkStopped&) {
    scope.rethrow_stop();
  }
}

}  // namespace zelmar
