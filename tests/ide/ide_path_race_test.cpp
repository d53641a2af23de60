// The IDE's open and save over real sockets while a folder of the workspace is swapped, over and
// over, for a link to a folder outside it: no outside byte is ever read or written, and no
// temporary of a save stays behind on either side.
#include <fcntl.h>
#include <gtest/gtest.h>

#include <chrono>

#include "ide_test_support.hpp"
#include "support/name_swapper.hpp"

namespace zelmar::platform::ide::testing {
namespace {

using nlohmann::json;
using Clock = std::chrono::steady_clock;

// Every entry under `folder`, with its path relative to it.
std::vector<std::string> tree(const fs::path& folder) {
  std::vector<std::string> out;
  for (const auto& e : fs::recursive_directory_iterator(folder))
    out.push_back(e.path().lexically_relative(folder).string());
  std::sort(out.begin(), out.end());
  return out;
}

TEST(IdePathRace, AFolderSwappedForALinkOutsideNeverLeadsOpenOrSaveOut) {
  ScratchDir scratch;
  const fs::path root = scratch.fs_path() / "work";
  const fs::path outside = scratch.fs_path() / "outside";
  write_file(root / "sub" / "m.mod", "INSIDE");
  write_file(outside / "m.mod", "OUTSIDE SECRET");
  write_file(outside / "keep.dat", "OUTSIDE DATA");
  fs::create_directory_symlink(outside, root / "swap");
  FakeBackend fake;
  RunningServer server(root, fake.backend());
  httplib::Client client = server.client();

  long swaps = 0;
  long opened = 0;
  long saved = 0;
  long requests = 0;
  {
    // Stopped and joined on every way out of the block, a failed assertion's included.
    ::zelmar::testing::NameSwapper swapper(root / "sub", root / "swap");
    // At least 3 s, and on until the swapper has swapped a hundred times and both an open and a
    // save came through (a loaded machine may give the racing threads little time), at most a
    // minute.
    const auto until = Clock::now() + std::chrono::seconds(3);
    const auto hang = Clock::now() + std::chrono::seconds(60);
    while ((Clock::now() < until || swapper.swaps() <= 100 || opened == 0 || saved == 0) &&
           Clock::now() < hang && requests < 100000) {
      ++requests;
      auto r = client.Get("/api/file?path=sub/m.mod", server.auth());
      ASSERT_TRUE(r);
      ASSERT_EQ(r->body.find("OUTSIDE"), std::string::npos) << r->body;
      if (r->status == 200) {
        EXPECT_EQ(body_json(r)["text"], "INSIDE");
        ++opened;
      }
      auto w = client.Post("/api/file", server.auth(),
                           json{{"path", "sub/keep.dat"}, {"text", "OVERWRITTEN"}}.dump(),
                           "application/json");
      ASSERT_TRUE(w);
      if (w->status == 200) ++saved;
    }
    swaps = swapper.swaps();
  }
  EXPECT_GT(swaps, 100);
  EXPECT_GT(opened, 0);
  EXPECT_GT(saved, 0);

  // The outside folder is as it was; inside, only the files themselves, no temporary.
  EXPECT_EQ(tree(outside), (std::vector<std::string>{"keep.dat", "m.mod"}));
  EXPECT_EQ(read_file(outside / "m.mod"), "OUTSIDE SECRET");
  EXPECT_EQ(read_file(outside / "keep.dat"), "OUTSIDE DATA");
  const fs::path real_sub = fs::is_symlink(root / "sub") ? root / "swap" : root / "sub";
  EXPECT_EQ(tree(real_sub), (std::vector<std::string>{"keep.dat", "m.mod"}));
  EXPECT_EQ(read_file(real_sub / "keep.dat"), "OVERWRITTEN");
}

}  // namespace
}  // namespace zelmar::platform::ide::testing
