// Paths below a root folder over real files: where links may lead, and a folder swapped for a link
// to an outside folder over and over while files are read and written through it.
#include "platform/files/beneath_root.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>

#include "support/files.hpp"
#include "support/name_swapper.hpp"
#include "support/scratch_dir.hpp"

namespace zelmar::platform {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::ScratchDir;
using testing::write_file;

// The flag picks which of the two openers is put to the test; the reading afterwards is the same
// for both. The opened object stays in a local until read_all is done with its descriptor.
std::string read_beneath(const RootFolder& root, const std::string& rel, bool walk) {
  OpenedBeneath opened = walk ? open_beneath_by_walk(root, rel, rel) : open_beneath(root, rel, rel);
  return read_all(opened.fd.get(), rel);
}

// What reading `rel` gives: the text, or the kind of error.
std::string outcome(const RootFolder& root, const std::string& rel, bool walk) {
  // Handlers are tried in order, so the two narrow outcomes stand before OSError; behind it, any
  // of them derived from OSError would be reported as a plain one.
  try {
    return read_beneath(root, rel, walk);
  } catch (const EscapesRoot&) {
    return "escapes";
  } catch (const FileNotFoundError&) {
    return "missing";
  } catch (const OSError& e) {
    return std::string("OSError ") + e.what();
  }
}

// Each TEST_P below runs twice, with false for open_beneath and true for open_beneath_by_walk, and
// both must give the same outcomes.
class BeneathRoot : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    root_path = scratch.fs_path() / "root";
    outside = scratch.fs_path() / "outside";
    fs::create_directories(root_path / "sub");
    fs::create_directories(outside);
    // Both files have the same name but different text, so what a read returns tells which side of
    // the root it reached.
    write_file(root_path / "sub" / "m.mod", "INSIDE");
    write_file(outside / "m.mod", "OUTSIDE");
  }
  bool walk() const { return GetParam(); }

  ScratchDir scratch;
  fs::path root_path;
  fs::path outside;
};

TEST_P(BeneathRoot, LinksAreFollowedOnlyWhileTheyStayInside) {
  fs::create_symlink("sub/m.mod", root_path / "relative.mod");
  fs::create_symlink(root_path / "sub" / "m.mod", root_path / "absolute.mod");
  // A link's target is resolved from the folder holding the link: this one climbs from sub to the
  // root, meets relative.mod and comes back to sub/m.mod. Going up is allowed as long as the path
  // stays inside.
  fs::create_symlink("../relative.mod", root_path / "sub" / "up.mod");
  fs::create_directory_symlink("sub", root_path / "alias");
  fs::create_symlink(outside / "m.mod", root_path / "out.mod");
  fs::create_symlink("../outside/m.mod", root_path / "climb.mod");
  fs::create_directory_symlink(outside, root_path / "outdir");
  // The two links point at each other, so following them never reaches a file and has to end in
  // the error for too many links.
  fs::create_symlink("loop_b.mod", root_path / "loop_a.mod");
  fs::create_symlink("loop_a.mod", root_path / "loop_b.mod");
  fs::create_symlink("nothing.mod", root_path / "dangling.mod");
  const RootFolder root(root_path.string());
  const std::pair<std::string, std::string> cases[] = {
      {"sub/m.mod", "INSIDE"},
      {"./sub//m.mod", "INSIDE"},
      {"sub/../sub/m.mod", "INSIDE"},
      {"relative.mod", "INSIDE"},
      {"absolute.mod", "INSIDE"},
      {"sub/up.mod", "INSIDE"},
      {"alias/m.mod", "INSIDE"},
      {(root_path / "sub" / "m.mod").string(), "INSIDE"},
      {"out.mod", "escapes"},
      {"climb.mod", "escapes"},
      {"outdir/m.mod", "escapes"},
      {"../outside/m.mod", "escapes"},
      {"sub/../../outside/m.mod", "escapes"},
      {(outside / "m.mod").string(), "escapes"},
      {"dangling.mod", "missing"},
      {"sub/none.mod", "missing"},
      {"loop_a.mod", "OSError [Errno 40] Too many levels of symbolic links: 'loop_a.mod'"},
  };
  // A failed case does not stop the others, and the printed path tells which one it was.
  for (const auto& [rel, want] : cases) EXPECT_EQ(outcome(root, rel, walk()), want) << rel;
}

// Runs `step` for about `seconds`; returns how many times it ran.
// Runs `step` for at least `seconds` and on until `enough` holds (a loaded machine may give the
// racing threads little time), at most a minute (a bound on a hang).
long for_a_while(double seconds, const std::function<void()>& step,
                 const std::function<bool()>& enough) {
  // The steady clock is not moved by changes to the system time, which could otherwise stretch or
  // cut the run.
  const auto start = std::chrono::steady_clock::now();
  const auto until = start + std::chrono::duration<double>(seconds);
  const auto hang = start + std::chrono::seconds(60);
  long n = 0;
  // Time and `enough` must both be satisfied for a normal end, but the minute and the step cap end
  // the loop regardless. A return therefore does not prove that `enough` held, and the caller has
  // to check its counts again.
  while ((std::chrono::steady_clock::now() < until || !enough()) &&
         std::chrono::steady_clock::now() < hang && n < 2000000) {
    step();
    ++n;
  }
  return n;
}

std::vector<std::string> entries(const fs::path& folder) {
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator(folder)) out.push_back(e.path().filename());
  // Directory iteration has no specified order, so the names are sorted to compare with a fixed
  // list.
  std::sort(out.begin(), out.end());
  return out;
}

TEST_P(BeneathRoot, AFolderSwappedForALinkOutsideNeverLeadsAReadOrAWriteOut) {
  fs::create_directory_symlink(outside, root_path / "swap");
  const RootFolder root(root_path.string());
  long inside_reads = 0;
  long writes = 0;
  {
    // The inner block ends the swapper's life before the folders are inspected below.
    testing::NameSwapper swapper(root_path / "sub", root_path / "swap");
    for_a_while(
        1.5,
        [&] {
          std::string got = outcome(root, "sub/m.mod", walk());
          // A fatal assertion inside a lambda leaves only the lambda: the failure is recorded, yet
          // the loop goes on to its next step.
          ASSERT_NE(got, "OUTSIDE");
          // Errors are acceptable here, since the link may stand under the name at that moment;
          // they are just not counted.
          if (got == "INSIDE") ++inside_reads;
          try {
            // The place is found first and then written through the folder handle and bare name it
            // holds, so a swap between the two calls must not redirect the write.
            PlaceBeneath place = locate_beneath(root, "sub/new.mod", "sub/new.mod");
            replace_in_folder(place.folder.get(), place.name, "NEW", std::nullopt, "sub/new.mod");
            ++writes;
          } catch (const OSError&) {
            // Refused while the link stood in the folder's place.
          }
        },
        [&] { return swapper.swaps() > 100 && inside_reads > 0 && writes > 0; });
    EXPECT_GT(swapper.swaps(), 100);
  }
  // Without these counts the test would pass even if every read and write had been refused.
  EXPECT_GT(inside_reads, 0);
  EXPECT_GT(writes, 0);
  // Nothing was written outside, and no temporary stayed on either side.
  EXPECT_EQ(entries(outside), std::vector<std::string>{"m.mod"});
  EXPECT_EQ(read_file(outside / "m.mod"), "OUTSIDE");
  // The swapping may stop after an odd number of exchanges, and then "sub" is the link while the
  // real folder is called "swap".
  fs::path real_sub = fs::is_symlink(root_path / "sub") ? root_path / "swap" : root_path / "sub";
  // The exact list also catches a temporary left behind by a replacement that was cut short.
  EXPECT_EQ(entries(real_sub), (std::vector<std::string>{"m.mod", "new.mod"}));
  EXPECT_EQ(read_file(real_sub / "new.mod"), "NEW");
}

INSTANTIATE_TEST_SUITE_P(KernelAndWalk, BeneathRoot, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           // The returned word becomes the suffix of the test's name, so a failure
                           // shows which opener was used.
                           return info.param ? "Walk" : "Openat2";
                         });

TEST(ReplaceFile, ATemporaryBesideIsRenamedOverAndKeepsTheMode) {
  ScratchDir dir;
  const std::string target = dir.file("out.json");
  write_file(target, "OLD");
  // An unusual mode, so that a kept one can be told from the common default of 0644.
  ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
  fs::create_symlink("out.json", dir.file("link.json"));
  // Writing through the link must change the file it points to; renaming over the link's own name
  // would turn it into a regular file and leave out.json with the old text.
  replace_text_file(dir.file("link.json"), "NEW");
  EXPECT_TRUE(fs::is_symlink(dir.file("link.json")));
  EXPECT_EQ(read_file(target), "NEW");
  EXPECT_EQ(fs::status(target).permissions() & fs::perms::all, fs::perms(0640));
  replace_text_file(dir.file("fresh.py"), "print(1)\n");
  EXPECT_EQ(read_file(dir.file("fresh.py")), "print(1)\n");
  EXPECT_EQ(entries(dir.path()), (std::vector<std::string>{"fresh.py", "link.json", "out.json"}));
  // What cannot be renamed over is written in place.
  replace_text_file("/dev/null", "discarded");
}

}  // namespace
}  // namespace zelmar::platform
