// What the generative server's file and secret handling guarantees, in process: the workspace
// root (a link put in place after the check is still refused, FIFOs never block, links inside
// are read), the redaction of keys in any letter case, and several scratch folders removed by one
// stop signal.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>

#include "mcp_servers/scratch_dir.hpp"
#include "mcp_servers/secret_redaction.hpp"
#include "mcp_servers/workspace.hpp"
#include "shared_types/errors.hpp"
#include "shared_types/pytext.hpp"
#include "solve_runner/test_support.hpp"
#include "support/error_text.hpp"
#include "support/files.hpp"

namespace zelmar::mcp_servers {
namespace {

namespace fs = std::filesystem;

using ::zelmar::testing::read_file;

using ::zelmar::testing::error_of;

TEST(WorkspaceFiles, WritesReplaceRegularFilesAndNeverGoThroughALink) {
  testing::ScratchDir root, outside;
  Workspace files(root.path());
  std::ofstream(outside.file("victim.mod")) << "keep\n";

  std::string target = files.writable_path("model_file", "new.mod", ".mod");
  EXPECT_EQ(target, root.file("new.mod"));
  files.write_file(target, "one\n");
  files.write_file(target, "two\n");  // replaced in place
  EXPECT_EQ(read_file(target), "two\n");

  // Checked, then a link put in its place: the write refuses it instead of following it.
  std::string raced = files.writable_path("model_file", "raced.mod", ".mod");
  fs::create_symlink(outside.file("victim.mod"), raced);
  EXPECT_EQ(error_of([&] { files.write_file(raced, "evil\n"); }),
            "OSError: Access denied: '" + raced +
                "' is a symbolic link; generated files are never written through a link");
  // The same for a folder of the path swapped for a link that leads out.
  fs::create_directory(root.file("sub"));
  std::string in_sub = files.writable_path("model_file", "sub/x.mod", ".mod");
  fs::remove(root.file("sub"));
  fs::create_directory_symlink(outside.path(), root.file("sub"));
  EXPECT_EQ(error_of([&] {
              files.write_file(in_sub, "evil\n");
            }).rfind("OSError: Access denied: '" + in_sub + "' lies outside the workspace root", 0),
            0u);
  EXPECT_FALSE(fs::exists(outside.file("x.mod")));
  EXPECT_EQ(read_file(outside.file("victim.mod")), "keep\n");

  EXPECT_EQ(
      error_of([&] { files.writable_path("model_file", std::string("a\0b.mod", 7), ".mod"); }),
      "ValueError: embedded null byte");
  EXPECT_EQ(error_of([&] { files.writable_path("model_file", ".mod", ".mod"); }),
            "ValueError: model_file must name a .mod file, not '.mod'");
}

TEST(WorkspaceFiles, ReadsFollowLinksThatStayInsideAndNeverOpenAFifo) {
  testing::ScratchDir root, outside;
  Workspace files(root.path());
  fs::create_directory(root.file("models"));
  std::ofstream(root.file("models/m.mod")) << "inside\n";
  fs::create_directory_symlink(root.file("models"), root.file("alias"));
  EXPECT_EQ(files.read_file("model_file", "alias/m.mod", ".mod"), "inside\n");
  EXPECT_EQ(files.read_file("model_file", root.file("models/m.mod"), ".mod"), "inside\n");

  ASSERT_EQ(::mkfifo(root.file("pipe.dat").c_str(), 0600), 0);
  EXPECT_EQ(error_of([&] { files.read_file("data_file", "pipe.dat", ".dat"); }),
            "OSError: Not a regular file: 'pipe.dat'");
  EXPECT_EQ(error_of([&] { files.writable_path("data_file", "pipe.dat", ".dat"); }),
            "OSError: Not a regular file: 'pipe.dat'");

  // The root itself may be reached through a link; what counts is where files really are.
  fs::create_directory_symlink(root.path(), outside.file("root_link"));
  Workspace through_link(outside.file("root_link"));
  EXPECT_EQ(through_link.root(), root.path());
  EXPECT_EQ(through_link.read_file("model_file", "models/m.mod", ".mod"), "inside\n");
  EXPECT_EQ(error_of([] { Workspace("/no/such/folder"); }),
            "FileNotFoundError: [Errno 2] No such file or directory: '/no/such/folder'");
}

TEST(SecretRedaction, KeysInAnyCaseAnywhereInAValue) {
  testing::EnvOverride openai("OPENAI_API_KEY", "  sk-Abc123SECRET \n");
  testing::EnvOverride gemini("GEMINI_API_KEY", "AIzaGem");
  SecretRedactor r = SecretRedactor::from_environment();
  EXPECT_EQ(r.text("key sk-Abc123SECRET, SK-ABC123SECRET and sk-abc123secret!"),
            "key [redacted], [redacted] and [redacted]!");
  EXPECT_EQ(r.text("aizagem"), "[redacted]");
  EXPECT_EQ(r.text("nothing here"), "nothing here");
  Value v = Value::dict({{"a", Value::list({"x AIZAGEM y", 3})},
                         {"sk-abc123secret", Value::tuple({"sk-Abc123SECRET"})}});
  EXPECT_EQ(py_repr(r.value(v)), "{'a': ['x [redacted] y', 3], '[redacted]': ('[redacted]',)}");
  // A key that holds the other is replaced whole.
  SecretRedactor nested({"abc", "xxabcxx"});
  EXPECT_EQ(nested.text("XXABCXX abc"), "[redacted] [redacted]");
  EXPECT_EQ(SecretRedactor({}).text("abc"), "abc");
}

TEST(ScratchFolder, EveryLiveFolderIsRemovedByAStopSignal) {
  int channel[2];
  ASSERT_EQ(::pipe(channel), 0);
  pid_t pid = ::fork();
  if (pid == 0) {
    remove_scratch_dirs_on_stop_signals();
    ScratchDir first({"model.mod"});
    ScratchDir second(std::vector<std::string>{"a.mod", "a.dat"});
    std::ofstream(first.file("model.mod")) << "x";
    std::ofstream(second.file("a.mod")) << "y";
    std::ofstream(second.file("a.dat")) << "z";
    std::string p = first.path() + "\n" + second.path() + "\n";
    if (::write(channel[1], p.data(), p.size()) < 0) ::_exit(3);
    ::raise(SIGTERM);
    ::_exit(4);
  }
  ::close(channel[1]);
  std::string got;
  char buf[4096];
  for (ssize_t n; (n = ::read(channel[0], buf, sizeof buf)) > 0;)
    got.append(buf, static_cast<std::size_t>(n));
  ::close(channel[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
  std::size_t nl = got.find('\n');
  ASSERT_NE(nl, std::string::npos);
  std::string first = got.substr(0, nl);
  std::string second = got.substr(nl + 1, got.size() - nl - 2);
  ASSERT_FALSE(first.empty());
  ASSERT_FALSE(second.empty());
  EXPECT_FALSE(fs::exists(first)) << first;
  EXPECT_FALSE(fs::exists(second)) << second;
}

}  // namespace
}  // namespace zelmar::mcp_servers
