#include "mcp_servers/scratch_dir.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <system_error>
#include <thread>

#include "platform/files/text_file.hpp"
#include "platform/mcp/tool.hpp"
#include "platform/solve_runner/solve_runner.hpp"
#include "shared_types/errors.hpp"

namespace zelmar::mcp_servers {

namespace fs = std::filesystem;

namespace {

// The folders a stop signal must remove and the files they may hold. A slot is claimed and
// filled before its folder is used and disarmed before the folder is removed. Several folders
// can be live at once: the server runs several calls at a time, and a language-model call that
// passed its time limit keeps its folder while the server goes on with the next call.
constexpr std::size_t kMaxFiles = 4;
constexpr std::size_t kSlots = 128;
enum SlotState : int { kFree = 0, kBusy = 1, kLive = 2 };
struct Slot {
  std::atomic<int> state{kFree};
  char dir[PATH_MAX];
  char files[kMaxFiles][PATH_MAX];
  std::size_t file_count = 0;
};
Slot g_slots[kSlots];

// The handlers in place before ours, called after the folders are gone.
constexpr int kStopSignals[] = {SIGTERM, SIGINT, SIGHUP, SIGQUIT};
struct sigaction g_previous[std::size(kStopSignals)];

// Solves in flight and the stop signal that arrived during one: the handler then leaves the stop
// to the solve, which ends its Python child and run folder first (solve_or_stop).
std::atomic<int> g_solves{0};
std::atomic<int> g_deferred_signal{0};
static_assert(std::atomic<int>::is_always_lock_free);

// Only async-signal-safe calls (unlink, rmdir, sigaction, raise).
void remove_dirs_and_chain(int sig, siginfo_t* info, void* context) {
  for (Slot& slot : g_slots) {
    if (slot.state.load() != kLive) continue;
    for (std::size_t i = 0; i < slot.file_count; ++i) ::unlink(slot.files[i]);
    ::rmdir(slot.dir);
  }
  for (std::size_t i = 0; i < std::size(kStopSignals); ++i) {
    if (kStopSignals[i] != sig) continue;
    const struct sigaction& before = g_previous[i];
    if (before.sa_flags & SA_SIGINFO) {
      before.sa_sigaction(sig, info, context);
      return;
    }
    if (before.sa_handler != SIG_DFL) {
      before.sa_handler(sig);
      return;
    }
  }
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  ::sigaction(sig, &dfl, nullptr);
  ::raise(sig);
}

extern "C" void remove_live_dirs_and_stop(int sig, siginfo_t* info, void* context) {
  if (g_solves.load() > 0) {
    int none = 0;
    g_deferred_signal.compare_exchange_strong(none, sig);
    return;
  }
  remove_dirs_and_chain(sig, info, context);
}

}  // namespace

ScratchDir::ScratchDir(std::initializer_list<const char*> file_names) {
  create(std::vector<std::string>(file_names.begin(), file_names.end()), "tmp");
}

ScratchDir::ScratchDir(const std::vector<std::string>& file_names, const std::string& prefix) {
  create(file_names, prefix);
}

void ScratchDir::create(const std::vector<std::string>& file_names, const std::string& prefix) {
  std::error_code ec;
  fs::path base = fs::temp_directory_path(ec);
  if (ec) base = "/tmp";
  std::string pattern = (base / (prefix + "XXXXXX")).string();
  std::size_t longest = 0;
  for (const std::string& name : file_names) longest = std::max(longest, name.size());
  if (pattern.size() + 1 + longest >= PATH_MAX || file_names.size() > kMaxFiles)
    throw OSError("temporary folder name too long: " + pattern);
  path_ = platform::detail::make_watched_folder(janitor_, base.string(), prefix);
  for (std::size_t i = 0; i < kSlots; ++i) {
    int expected = kFree;
    if (!g_slots[i].state.compare_exchange_strong(expected, kBusy)) continue;
    Slot& slot = g_slots[i];
    std::memcpy(slot.dir, path_.c_str(), path_.size() + 1);
    slot.file_count = 0;
    for (const std::string& name : file_names) {
      std::string file = path_ + "/" + name;
      std::memcpy(slot.files[slot.file_count++], file.c_str(), file.size() + 1);
    }
    slot.state.store(kLive);
    slot_ = static_cast<int>(i);
    break;
  }
}

void ScratchDir::release(std::error_code& ec) {
  // Disarmed first: the signal handler leaves a folder alone while it is being removed.
  if (slot_ >= 0) g_slots[slot_].state.store(kBusy);
  fs::remove_all(path_, ec);
  if (slot_ >= 0) g_slots[slot_].state.store(kFree);
  slot_ = -1;
}

ScratchDir::~ScratchDir() {
  if (removed_) return;
  std::error_code ec;
  release(ec);
}

void ScratchDir::keep() {
  removed_ = true;
  if (slot_ >= 0) g_slots[slot_].state.store(kFree);
  slot_ = -1;
  std::error_code ec;
  janitor_.forget(fs::absolute(path_, ec).string());
}

void ScratchDir::remove() {
  removed_ = true;
  std::error_code ec;
  release(ec);
  if (ec) throw OSError("cannot remove the temporary folder '" + path_ + "': " + ec.message());
}

void remove_scratch_dirs_on_stop_signals() {
  for (std::size_t i = 0; i < std::size(kStopSignals); ++i) {
    // A signal the process was started to ignore (nohup) stays ignored: it stops nothing.
    if (::sigaction(kStopSignals[i], nullptr, &g_previous[i]) != 0 ||
        g_previous[i].sa_handler == SIG_IGN)
      continue;
    struct sigaction action {};
    action.sa_sigaction = remove_live_dirs_and_stop;
    action.sa_flags = SA_SIGINFO;
    sigemptyset(&action.sa_mask);
    ::sigaction(kStopSignals[i], &action, nullptr);
  }
}

Value solve_or_stop(const std::function<Value(const platform::SolveOptions&)>& solve,
                    platform::SolveOptions options) {
  // A client that cancels the call (or closes its input) stops the solve as SIGTERM would, but
  // only the solve: the server goes on.
  const std::atomic<bool>* cancelled = platform::mcp::call_cancellation();
  options.stop_requested = [cancelled] {
    if (int sig = g_deferred_signal.load()) return sig;
    return cancelled && cancelled->load() ? SIGTERM : 0;
  };
  g_solves.fetch_add(1);
  int stop = 0;
  try {
    Value result = solve(options);
    g_solves.fetch_sub(1);
    stop = g_deferred_signal.load();
    if (stop == 0) return result;
  } catch (const platform::SolveStopped& e) {
    g_solves.fetch_sub(1);
    stop = g_deferred_signal.load();
    if (stop == 0) throw CallCancelled();
  } catch (...) {
    g_solves.fetch_sub(1);
    if (g_deferred_signal.load() == 0) throw;
    stop = g_deferred_signal.load();
  }
  // The other solves of the server see the same stop and end their own children and run folders
  // within their grace; the process waits for them (a while at most), then removes the scratch
  // folders and ends as the signal ends it.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (g_solves.load() > 0 && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  remove_dirs_and_chain(stop, nullptr, nullptr);
  platform::end_by_signal(stop);
  throw platform::SolveStopped(stop);
}

void remove_live_scratch_dirs() {
  for (Slot& slot : g_slots) {
    int expected = kLive;
    if (!slot.state.compare_exchange_strong(expected, kBusy)) continue;
    std::error_code ec;
    fs::remove_all(slot.dir, ec);
  }
}

}  // namespace zelmar::mcp_servers
