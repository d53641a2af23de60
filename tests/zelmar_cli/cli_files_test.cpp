// `zelmar solve` and its files on a disk that fills up or a path that loops: --out-file replaces
// the earlier file only when the new text is complete, and a loop of links is named as one.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/files.hpp"
#include "zelmar_cli/scratch_program_fixture.hpp"

namespace zelmar {
namespace {

namespace fs = std::filesystem;
using ::zelmar::testing::read_file;

// No decision variables: the objective is the constant 3 * 4 + 1.
const char* const kConstantModel =
    "int a = 3;\nint b = 4;\n\nmaximize a * b + 1;\n\nsubject to {\n}\n";

const char* const kEarlier = "EARLIER CONTENT, to be kept";

class OutFileOnAFullDisk : public ScratchProgramTest {
 protected:
  std::vector<std::string> entries(const fs::path& folder) {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(folder)) out.push_back(e.path().filename());
    std::sort(out.begin(), out.end());
    return out;
  }
  // zelmar exporting the script of kConstantModel into `out_file`, through a shell that first
  // runs `limit` (a ulimit, or nothing).
  testing::ProgramRun export_into(const std::string& out_file, const std::string& limit) {
    write("c.mod", kConstantModel);
    return run_argv({"/bin/sh", "-c", limit + "exec \"$0\" \"$@\"", ZELMAR_PROGRAM, "solve",
                     "c.mod", "--out", "py", "--out-file", out_file});
  }
};

TEST_F(OutFileOnAFullDisk, AFileSizeLimitLeavesTheEarlierFileAsItWas) {
  const std::string out = dir_.file("script.py");
  write("script.py", kEarlier);
  // Ignored, SIGXFSZ turns into EFBIG from write(); 1 block is far less than the script.
  auto r = export_into(out, "trap '' XFSZ; ulimit -f 1; ");
  EXPECT_EQ(r.exit_code, 1) << r.err;
  EXPECT_EQ(r.err, "Error during solve/export: [Errno 27] File too large: '" + out + "'\n");
  EXPECT_EQ(read_file(out), kEarlier);
  EXPECT_EQ(entries(dir_.path()), (std::vector<std::string>{"c.mod", "script.py"}));
  // Without the limit the file is replaced whole.
  r = export_into(out, "");
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_NE(read_file(out).find("linprog"), std::string::npos);
  EXPECT_EQ(entries(dir_.path()), (std::vector<std::string>{"c.mod", "script.py"}));
}

TEST_F(OutFileOnAFullDisk, AFullFileSystemLeavesTheEarlierFileAsItWas) {
  const fs::path disk = dir_.fs_path() / "disk";
  fs::create_directory(disk);
  if (::geteuid() != 0 || ::mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=64k") != 0)
    GTEST_SKIP() << "a small file system needs root to mount; the file size limit test stands in";
  struct Unmount {
    std::string at;
    ~Unmount() { ::umount2(at.c_str(), MNT_DETACH); }
  } unmount{disk.string()};
  const std::string out = (disk / "result.py").string();
  std::ofstream(out, std::ios::binary) << kEarlier;
  {
    // Fill what is left of the disk.
    std::ofstream filler(disk / "filler", std::ios::binary);
    const std::string block(4096, 'x');
    for (int i = 0; i < 64 && filler; ++i) filler << block << std::flush;
  }
  auto r = export_into(out, "");
  EXPECT_EQ(r.exit_code, 1) << r.err;
  EXPECT_EQ(r.err,
            "Error during solve/export: [Errno 28] No space left on device: '" + out + "'\n");
  EXPECT_EQ(read_file(out), kEarlier);
  EXPECT_EQ(entries(disk), (std::vector<std::string>{"filler", "result.py"}));
}

class LinkLoop : public ScratchProgramTest {};

TEST_F(LinkLoop, ALoopOfLinksIsNamedAsOneNotAsAMissingFile) {
  write("c.mod", kConstantModel);
  fs::create_symlink("b.mod", dir_.fs_path() / "a.mod");
  fs::create_symlink("a.mod", dir_.fs_path() / "b.mod");
  fs::create_symlink("self.dat", dir_.fs_path() / "self.dat");
  const std::string loop =
      " file is a loop of symbolic links (each leads on to another, never to a file): ";
  struct Case {
    std::vector<std::string> args;
    std::string err;
  };
  const Case cases[] = {
      {{"solve", "a.mod"}, "Error: model" + loop + "a.mod\n"},
      {{"solve", "a.mod/x.mod"}, "Error: model" + loop + "a.mod/x.mod\n"},
      {{"solve", "c.mod", "self.dat"}, "Error: data" + loop + "self.dat\n"},
      {{"solve", "missing.mod"}, "Error: model file not found: missing.mod\n"},
  };
  for (const Case& c : cases) {
    auto r = run(c.args);
    EXPECT_EQ(r.exit_code, 2) << c.args[1];
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, c.err);
  }
}

class EmptyOutFile : public ScratchProgramTest {};

// An empty --out-file names no file: refused before anything runs, rather than printed to standard
// output as though no --out-file were given.
TEST_F(EmptyOutFile, IsRefusedByEveryCommandThatWritesOne) {
  write("c.mod", kConstantModel);
  const std::vector<std::string> cases[] = {
      {"solve", "c.mod", "--out-file", ""},
      {"solve", "c.mod", "--out", "py", "--out-file", ""},
      {"genai", "generate", "a model", "--model-file", "m.mod", "--data-file", "m.dat",
       "--out-file", ""},
      {"genai", "insight", "a model", "--out-file", ""},
      {"genai", "ask", "feedback", "--model-file", "c.mod", "--data-file", "c.dat", "--out-file",
       ""},
  };
  for (const auto& args : cases) {
    SCOPED_TRACE(args[0] + " " + args[1]);
    auto r = run(args);
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "Error: --out-file needs a file name; it was given an empty one\n");
  }
}

}  // namespace
}  // namespace zelmar
