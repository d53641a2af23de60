// Opening the IDE's page in the desktop's browser, when the machine has one.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace zelmar::platform::ide {

// What decides whether and how a browser can be started; from_process() reads the environment.
struct DesktopEnvironment {
  std::string path;          // PATH
  bool has_display = false;  // DISPLAY or WAYLAND_DISPLAY set

  static DesktopEnvironment from_process();
};

// The program that opens a URL on this desktop ("xdg-open", else "x-www-browser") found on PATH;
// none without a display, where such openers fall back to a text browser that would take over
// the terminal.
std::optional<std::filesystem::path> find_url_opener(const DesktopEnvironment& env);

// Opens `url` in the browser without putting it on a command line (where every local user could
// read the token in the process list): writes a page that forwards to it, readable only by this
// user, into `private_dir` (which must be 0700), and starts the opener on that file, without a
// shell, detached from the terminal. Returns whether an opener was started; never throws.
bool open_in_browser(const std::string& url, const std::filesystem::path& private_dir,
                     const DesktopEnvironment& env = DesktopEnvironment::from_process());

}  // namespace zelmar::platform::ide
