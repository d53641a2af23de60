// The cleanup helper that removes a folder once its process has ended, however it ends: a folder
// made through it is told to it before it exists, and one taken back stays.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "platform/solve_runner/child_process.hpp"
#include "support/scratch_dir.hpp"

namespace zelmar {
namespace {

namespace fs = std::filesystem;
using platform::detail::FolderJanitor;
using platform::detail::make_watched_folder;

// Runs `body` in a forked child that then kills itself: no destructor and no handler runs.
template <class Body>
void in_a_killed_child(Body body) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    body();
    ::raise(SIGKILL);
    ::_exit(1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
}

bool gone_within(const fs::path& path, double seconds) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (fs::exists(path)) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

TEST(FolderJanitor, AFolderMadeThroughItGoesWithAKilledProcess) {
  testing::ScratchDir base;
  const std::string note = base.file("note");
  in_a_killed_child([&] {
    FolderJanitor janitor;
    const std::string folder = make_watched_folder(janitor, base.path(), "zelmar-run-");
    std::ofstream(folder + "/script.py") << "x = 1\n";
    std::ofstream(note) << folder;
  });
  std::string folder;
  std::ifstream(note) >> folder;
  ASSERT_EQ(folder.rfind(base.path() + "/zelmar-run-", 0), 0u) << folder;
  EXPECT_EQ(folder.size(), base.path().size() + std::string("/zelmar-run-").size() + 6);
  EXPECT_TRUE(gone_within(folder, 60));
}

TEST(FolderJanitor, AFolderTakenBackStays) {
  testing::ScratchDir base;
  const std::string note = base.file("note");
  in_a_killed_child([&] {
    FolderJanitor janitor;
    const std::string folder = make_watched_folder(janitor, base.path(), "kept_");
    std::ofstream(folder + "/model.mod") << "dvar float x;\n";
    janitor.forget(folder);
    std::ofstream(note) << folder;
  });
  std::string folder;
  std::ifstream(note) >> folder;
  ASSERT_FALSE(folder.empty());
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_TRUE(fs::exists(folder + "/model.mod"));
}

}  // namespace
}  // namespace zelmar
