#include "oplide.hpp"

#include <signal.h>
#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <thread>

#include "browser_launcher.hpp"
#include "ide_server.hpp"
#include "platform/solve_runner/child_process.hpp"
#include "shared_types/errors.hpp"
#include "shared_types/logger.hpp"

namespace zelmar::platform {
namespace fs = std::filesystem;

namespace {

// Set by SIGINT/SIGTERM (and SIGHUP from a closed terminal, SIGQUIT from Ctrl-\) while mainloop
// runs; a watcher thread turns it into a stop, since a
// signal handler may do no more than this.
std::atomic<int> g_stop_signal{0};
static_assert(std::atomic<int>::is_always_lock_free);

extern "C" void on_stop_signal(int sig) { g_stop_signal.store(sig); }

// Installs the stop handlers (and ignores SIGPIPE from browsers that drop a connection) for the
// life of mainloop, then puts back what the host had.
class SignalScope {
 public:
  SignalScope() {
    g_stop_signal.store(0);
    struct sigaction sa {};
    sa.sa_handler = on_stop_signal;
    sigemptyset(&sa.sa_mask);
    // A signal the host ignores (nohup's SIGHUP) stays ignored.
    for (std::size_t i = 0; i < std::size(kStopSignals); ++i) {
      taken_[i] = ::sigaction(kStopSignals[i], nullptr, &old_stop_[i]) == 0 &&
                  old_stop_[i].sa_handler != SIG_IGN &&
                  ::sigaction(kStopSignals[i], &sa, nullptr) == 0;
    }
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGPIPE, &ignore, &old_pipe_);
  }
  ~SignalScope() {
    for (std::size_t i = 0; i < std::size(kStopSignals); ++i)
      if (taken_[i]) ::sigaction(kStopSignals[i], &old_stop_[i], nullptr);
    ::sigaction(SIGPIPE, &old_pipe_, nullptr);
  }
  SignalScope(const SignalScope&) = delete;
  SignalScope& operator=(const SignalScope&) = delete;

 private:
  static constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
  struct sigaction old_stop_[std::size(kStopSignals)] = {};
  bool taken_[std::size(kStopSignals)] = {};
  struct sigaction old_pipe_ {};
};

// A folder only this user can enter, for the browser's start page; removed with the IDE.
class PrivateRuntimeDir {
 public:
  PrivateRuntimeDir() {
    fs::path base;
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime == '/')
      base = runtime;
    std::error_code ec;
    if (base.empty() || !fs::is_directory(base, ec)) base = fs::temp_directory_path(ec);
    std::string pattern = (base / "zelmar_ide_XXXXXX").string();
    if (::mkdtemp(pattern.data()) != nullptr) {
      path_ = pattern;
      janitor_.watch(fs::absolute(path_, ec).string());
    }
  }
  ~PrivateRuntimeDir() {
    std::error_code ec;
    if (!path_.empty()) fs::remove_all(path_, ec);
  }
  PrivateRuntimeDir(const PrivateRuntimeDir&) = delete;
  PrivateRuntimeDir& operator=(const PrivateRuntimeDir&) = delete;
  const fs::path& path() const { return path_; }

 private:
  // Removes the folder should the IDE be killed.
  detail::FolderJanitor janitor_;
  fs::path path_;
};

void raise_loggers_to_debug() {
  logging::Logger& root = logging::Logger::get();
  root.set_level(logging::DEBUG);
  logging::Logger::get("zelmar").set_level(logging::DEBUG);
  if (!root.has_handlers()) {
    auto handler = std::make_shared<logging::StreamHandler>(stderr);
    handler->formatter =
        std::make_shared<logging::Formatter>("[%(levelname)s] %(name)s: %(message)s");
    root.add_handler(handler);
  }
}

}  // namespace

OPLIDE::OPLIDE(bool debug) : OPLIDE(debug, IDEOptions{}) {}

OPLIDE::OPLIDE(bool debug, IDEOptions options) : debug_(debug), options_(std::move(options)) {}

void OPLIDE::mainloop() {
  if (debug_) raise_loggers_to_debug();
  logging::Logger& log = logging::Logger::get("zelmar.ide");
  // A save killed half way leaves no hidden partial file beside the one it replaces.
  platform::detail::watch_temporaries_for_kills();

  const fs::path root = options_.root ? *options_.root : fs::current_path();
  ide::IDEServerSettings settings;
  settings.solve_time_limit_seconds = options_.solve_time_limit_seconds;
  ide::IDEServer server(root, options_.backend ? *options_.backend : default_ide_backend(),
                        ide::generate_access_token(), settings);
  server.bind(options_.port);
  log.debug("serving " + server.workspace().root().string() +
            " on 127.0.0.1:" + std::to_string(server.port()));

  SignalScope signals;
  std::atomic<bool> served{false};
  std::thread watcher([&] {
    while (!served.load()) {
      if (g_stop_signal.load() != 0) {
        server.stop();
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  });
  struct JoinWatcher {
    std::atomic<bool>& served;
    std::thread& watcher;
    ~JoinWatcher() {
      served = true;
      watcher.join();
    }
  } join_watcher{served, watcher};

  const std::string url = server.url();
  std::printf(
      "Zelmar IDE is running at:\n    %s\nFiles open and save under %s\n"
      "Press Ctrl-C or the page's Quit to stop.\n",
      url.c_str(), server.workspace().root().c_str());
  std::fflush(stdout);

  std::unique_ptr<PrivateRuntimeDir> runtime_dir;
  if (options_.open_browser) {
    runtime_dir = std::make_unique<PrivateRuntimeDir>();
    if (!runtime_dir->path().empty()) ide::open_in_browser(url, runtime_dir->path());
  }
  if (options_.on_ready) options_.on_ready(url);

  server.serve();
  log.debug(server.quit_requested() ? "quit from the page" : "stopped by a signal");
}

}  // namespace zelmar::platform
