#include "shared_types/work_stop.hpp"

#include <utility>

namespace zelmar {

namespace {
thread_local WorkStopScope* t_scope = nullptr;
}  // namespace

namespace detail {

constinit thread_local std::uint32_t t_stop_countdown = kStopPollSteps;

void stop_poll_due() {
  t_stop_countdown = kStopPollSteps;
  WorkStopScope* scope = t_scope;
  if (scope == nullptr) return;
  if (!scope->thrown_) {
    if (!scope->check_) return;
    try {
      scope->check_();
      return;
    } catch (...) {
      scope->thrown_ = std::current_exception();
    }
  }
  // Stopped: every poll from now on ends the work at once, whatever a handler of the work did
  // with the first WorkStopped.
  t_stop_countdown = 1;
  throw WorkStopped{};
}

}  // namespace detail

WorkStopScope::WorkStopScope(std::function<void()> check)
    : check_(std::move(check)), outer_(t_scope) {
  t_scope = this;
  detail::t_stop_countdown = kStopPollSteps;
}

WorkStopScope::~WorkStopScope() {
  t_scope = outer_;
  detail::t_stop_countdown = kStopPollSteps;
}

void WorkStopScope::rethrow_stop() const {
  if (thrown_) std::rethrow_exception(thrown_);
  throw WorkStopped{};
}

}  // namespace zelmar
