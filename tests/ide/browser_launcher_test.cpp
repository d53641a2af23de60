// Starting the desktop's browser: only with a display, only a known opener, never with the token
// on a command line.
#include "browser_launcher.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <thread>

#include "ide_test_support.hpp"

namespace zelmar::platform::ide::testing {
namespace {

// An executable `name` in `dir` that writes its arguments, one a line, to `log`: into a file
// beside it first, renamed to `log` once all are written, so that `log` is whole once it exists.
void fake_program(const fs::path& dir, const std::string& name, const fs::path& log) {
  fs::create_directories(dir);
  const std::string part = log.string() + ".part";
  write_file(dir / name, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> '" + part +
                             "'; done\nmv '" + part + "' '" + log.string() + "'\n");
  fs::permissions(dir / name, fs::perms(0755));
}

// The file once it exists (at most a minute: a bound on a hang).
std::string wait_for_file(const fs::path& p) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!fs::exists(p) && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  return read_file(p);
}

TEST(BrowserLauncher, FindsAnOpenerOnlyWithADisplay) {
  ScratchDir dir;
  const fs::path both = dir.fs_path() / "both", only_www = dir.fs_path() / "www",
                 none = dir.fs_path() / "none";
  fake_program(both, "xdg-open", dir.fs_path() / "log");
  fake_program(both, "x-www-browser", dir.fs_path() / "log");
  fake_program(only_www, "x-www-browser", dir.fs_path() / "log");
  fs::create_directories(none);
  write_file(none / "xdg-open", "not executable");
  struct Case {
    std::string path;
    bool display;
    std::optional<fs::path> want;
  };
  const std::vector<Case> cases = {
      {both.string(), true, both / "xdg-open"},
      {none.string() + ":" + only_www.string(), true, only_www / "x-www-browser"},
      {"relative/dir:" + both.string(), true, both / "xdg-open"},
      {none.string(), true, std::nullopt},
      {"", true, std::nullopt},
      {both.string(), false, std::nullopt},  // no display: openers fall back to text browsers
  };
  for (const Case& c : cases) {
    DesktopEnvironment env{c.path, c.display};
    EXPECT_EQ(find_url_opener(env), c.want) << c.path << " display " << c.display;
  }
}

TEST(BrowserLauncher, OpensAPrivateStartPageSoTheTokenStaysOffTheCommandLine) {
  ScratchDir dir;
  const fs::path log = dir.fs_path() / "args.log";
  fake_program(dir.fs_path() / "bin", "xdg-open", log);
  const fs::path runtime = dir.fs_path() / "runtime";
  fs::create_directory(runtime);
  const std::string url = "http://127.0.0.1:4242/?token=" + std::string(64, 'a');
  ASSERT_TRUE(
      open_in_browser(url, runtime, DesktopEnvironment{(dir.fs_path() / "bin").string(), true}));

  const std::string args = wait_for_file(log);
  const fs::path page = runtime / "open.html";
  EXPECT_EQ(args, "file://" + page.string() + "\n");
  EXPECT_EQ(args.find(std::string(64, 'a')), std::string::npos);
  struct stat st {};
  ASSERT_EQ(::stat(page.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  const std::string html = read_file(page);
  EXPECT_NE(html.find("<meta http-equiv=\"refresh\" content=\"0;url=" + url + "\">"),
            std::string::npos);
}

TEST(BrowserLauncher, NoOpenerMeansNoBrowserAndNoFailure) {
  ScratchDir dir;
  EXPECT_FALSE(
      open_in_browser("http://127.0.0.1:1/?token=x", dir.path(), DesktopEnvironment{"", true}));
  EXPECT_FALSE(open_in_browser("http://127.0.0.1:1/?token=x", dir.path(),
                               DesktopEnvironment{"/usr/bin:/bin", false}));
  EXPECT_FALSE(fs::exists(dir.fs_path() / "open.html"));
}

}  // namespace
}  // namespace zelmar::platform::ide::testing
