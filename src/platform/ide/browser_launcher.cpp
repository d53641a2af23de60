/*
 * Finds a program that opens URLs and starts it on a small forwarding page instead of on the
 * address itself. DesktopEnvironment supplies the search path and display state, find_url_opener
 * picks the program, and open_in_browser writes the page, spawns the program in a session of its
 * own and leaves a detached thread to collect its exit status. A missing opener, an unwritable
 * page or a failed spawn is logged at debug level and returned as false.
 */
#include "browser_launcher.hpp"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string_view>
#include <thread>
#include <vector>

#include "shared_types/logger.hpp"

extern char** environ;

namespace zelmar::platform::ide {
namespace fs = std::filesystem;

namespace {

logging::Logger& logger() { return logging::Logger::get("zelmar.ide"); }

std::optional<fs::path> find_on_path(const std::string& path_var, std::string_view name) {
  std::size_t start = 0;
  // For "/usr/bin:/bin" (13 characters) the first pass takes positions 0 to 7 and sets start to 9;
  // the second finds no further colon, takes the rest and sets start to 14, which ends the loop.
  while (start <= path_var.size()) {
    std::size_t end = path_var.find(':', start);
    if (end == std::string::npos) end = path_var.size();
    const std::string dir = path_var.substr(start, end - start);
    start = end + 1;
    if (dir.empty() || dir.front() != '/') continue;  // a relative PATH entry is the cwd's
    fs::path candidate = fs::path(dir) / name;
    std::error_code ec;
    // The error_code overload gives false for an absent or unreadable path instead of throwing, so
    // the search goes on with the next entry.
    if (fs::is_regular_file(candidate, ec) && ::access(candidate.c_str(), X_OK) == 0)
      return candidate;
  }
  return std::nullopt;
}

// HTML text for an attribute value in double quotes.
std::string html_attribute(const std::string& s) {
  std::string out;
  for (char c : s) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

bool write_private_file(const fs::path& p, const std::string& text) {
  // O_NOFOLLOW makes the open fail if the last path component is a symbolic link, and O_TRUNC
  // clears the page left by an earlier start.
  int fd = ::open(p.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  std::size_t done = 0;
  while (done < text.size()) {
    ssize_t w = ::write(fd, text.data() + done, text.size() - done);
    if (w <= 0) break;
    done += static_cast<std::size_t>(w);
  }
  // A failed close counts as a failed write, since some file systems report write errors only
  // then.
  return ::close(fd) == 0 && done == text.size();
}

}  // namespace

DesktopEnvironment DesktopEnvironment::from_process() {
  DesktopEnvironment env;
  if (const char* p = std::getenv("PATH")) env.path = p;
  const char* display = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  env.has_display = (display && *display) || (wayland && *wayland);
  return env;
}

std::optional<fs::path> find_url_opener(const DesktopEnvironment& env) {
  if (!env.has_display) return std::nullopt;
  for (std::string_view name : {"xdg-open", "x-www-browser"})
    if (auto found = find_on_path(env.path, name)) return found;
  return std::nullopt;
}

bool open_in_browser(const std::string& url, const fs::path& private_dir,
                     const DesktopEnvironment& env) {
  const std::optional<fs::path> opener = find_url_opener(env);
  if (!opener) {
    logger().debug("no browser opener found; open the printed address by hand");
    return false;
  }
  const fs::path page = private_dir / "open.html";
  // The address goes into two quoted attributes, so an `&` between query parameters must be
  // escaped to be read back unchanged.
  const std::string href = html_attribute(url);
  const std::string html =
      "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">\n"
      "<meta http-equiv=\"refresh\" content=\"0;url=" +
      href +
      "\">\n"
      "<title>Zelmar IDE</title></head>\n<body><p><a href=\"" +
      href + "\">Open the Zelmar IDE</a></p></body></html>\n";
  if (!write_private_file(page, html)) {
    logger().debug("cannot write the browser's start page in " + private_dir.string());
    return false;
  }

  const std::string file_url = "file://" + page.string();
  std::vector<std::string> args = {opener->filename().string(), file_url};
  std::vector<char*> argv;
  // These pointers refer into `args`, which must stay unchanged until the spawn; the null pointer
  // added after them marks the end of the list.
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attr;
  posix_spawn_file_actions_init(&actions);
  posix_spawnattr_init(&attr);
  // The browser must neither write into the IDE's terminal nor die with it on Ctrl-C.
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  // The IDE ignores SIGPIPE while it serves; the opener gets the default back.
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  // Without these flags the signal set above would be ignored; SETSID gives the child its own
  // session, away from the terminal's Ctrl-C.
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGDEF);
  pid_t pid = 0;
  const int rc = ::posix_spawn(&pid, opener->c_str(), &actions, &attr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  if (rc != 0) {
    logger().debug("starting " + opener->string() + " failed");
    return false;
  }
  // Reap the opener whenever it ends (some stay until the browser closes).
  std::thread([pid] {
    // Only the process id is captured, so the thread can outlive this call; without the wait the
    // ended child would stay a zombie.
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  logger().debug("started " + opener->string() + " on the IDE's start page");
  return true;
}

}  // namespace zelmar::platform::ide
