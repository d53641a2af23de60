#include "platform/solve_runner/stop_signals.hpp"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <iterator>
#include <string>

#include "platform/solve_runner/solve_runner.hpp"
#include "shared_types/errors.hpp"

namespace zelmar::platform {

namespace {

// Only lock-free atomics are touched by the handler.
std::atomic<bool> g_active{false};
std::atomic<int> g_signal{0};
std::atomic<int> g_runs{0};
static_assert(std::atomic<int>::is_always_lock_free);

// A closed terminal (SIGHUP) and Ctrl-\ (SIGQUIT) stop a run as Ctrl-C and SIGTERM do.
constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
struct sigaction g_old[std::size(kStopSignals)];
bool g_have[std::size(kStopSignals)] = {};

extern "C" void on_foreground_stop(int sig) {
  int none = 0;
  g_signal.compare_exchange_strong(none, sig);
  if (g_runs.load() == 0) {
    // Nothing to clean up: end now, the way the signal ends the program by default. The signal
    // is blocked while this handler runs, so it takes effect as the handler returns.
    ::signal(sig, SIG_DFL);
    ::raise(sig);
  }
}

// Installs the handler for `sig` unless the host ignores it (as a shell does for the jobs it
// starts in the background); false when it was left alone.
bool take_over(int sig, struct sigaction& old) {
  struct sigaction current {};
  if (::sigaction(sig, nullptr, &current) != 0 || current.sa_handler == SIG_IGN) return false;
  struct sigaction sa {};
  sa.sa_handler = on_foreground_stop;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  return ::sigaction(sig, &sa, &old) == 0;
}

std::string stop_message(int signal) {
  const char* name = ::strsignal(signal);
  return "the solve was stopped by signal " + std::to_string(signal) +
         (name ? std::string(" (") + name + ")" : "");
}

}  // namespace

SolveStopped::SolveStopped(int signal)
    : PyError("SolveStopped", stop_message(signal)), signal_(signal) {}

ForegroundStopSignals::ForegroundStopSignals() {
  if (g_active.exchange(true)) throw RuntimeError("ForegroundStopSignals is already in force");
  g_signal.store(0);
  for (std::size_t i = 0; i < std::size(kStopSignals); ++i)
    g_have[i] = take_over(kStopSignals[i], g_old[i]);
}

ForegroundStopSignals::~ForegroundStopSignals() {
  for (std::size_t i = 0; i < std::size(kStopSignals); ++i) {
    if (g_have[i]) ::sigaction(kStopSignals[i], &g_old[i], nullptr);
    g_have[i] = false;
  }
  g_active.store(false);
}

int ForegroundStopSignals::received() { return g_signal.load(); }

void end_by_signal(int sig) {
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  ::sigaction(sig, &dfl, nullptr);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, sig);
  ::pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
  ::raise(sig);
}

namespace detail {

bool foreground_stop_signals_active() { return g_active.load(); }

int foreground_stop_signal() { return g_signal.load(); }

ForegroundRun::ForegroundRun() : counted_(g_active.load()) {
  if (counted_) g_runs.fetch_add(1);
}

ForegroundRun::~ForegroundRun() {
  if (counted_) g_runs.fetch_sub(1);
}

}  // namespace detail

}  // namespace zelmar::platform
