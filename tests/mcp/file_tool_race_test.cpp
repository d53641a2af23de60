// The file tools of the real zelmar_mcp program while the files they are given are swapped under
// them: a folder of the root for a link to an outside folder, a model file for a FIFO. Nothing of
// an outside file ever reaches the client and the server never blocks; and a root named by an
// empty ZELMAR_MCP_ROOT is refused as --root "" is.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>

#include "mcp/mcp_session.hpp"
#include "support/name_swapper.hpp"

namespace zelmar::testing {
namespace {

using nlohmann::json;
using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

const char* const kProgram = ZELMAR_MCP_PROGRAM;

const char* const kModel = "dvar float+ x;\nmaximize x;\nsubject to {\n  x <= 3;\n}\n";

// Calls the export tool on `model_path` for at least `seconds`, and on until the swapper has
// swapped a hundred times and an export came through (a loaded machine may give the racing
// threads little time), at most a minute; counts the answers that exported.
long export_for_a_while(McpSession& server, const std::string& model_path, double seconds,
                        const NameSwapper& swapper,
                        const std::function<void(const std::string&)>& check_text) {
  long exported = 0;
  const auto until = Clock::now() + std::chrono::duration<double>(seconds);
  const auto hang = Clock::now() + std::chrono::seconds(60);
  auto going = [&] {
    return (Clock::now() < until || swapper.swaps() <= 100 || exported == 0) && Clock::now() < hang;
  };
  for (int calls = 0; going() && calls < 20000; ++calls) {
    // A blocked server answers nothing: the read fails the test after a minute.
    json r = server.call_tool("export_py_files_tool", {{"model_path", model_path}}, 60);
    check_text(r.dump());
    if (!r.value("isError", false)) ++exported;
  }
  return exported;
}

TEST(McpFileRace, AFolderSwappedForALinkOutsideNeverShowsAnOutsideByte) {
  ScratchDir scratch;
  const fs::path root = scratch.fs_path() / "root";
  const fs::path outside = scratch.fs_path() / "outside";
  fs::create_directories(root / "sub");
  fs::create_directories(outside);
  write_file(scratch, "root/sub/m.mod", kModel);
  // A syntax error would quote this line back to the client.
  write_file(scratch, "outside/m.mod", "OUTSIDE-SECRET first line\n");
  fs::create_directory_symlink(outside, root / "swap");
  McpSession server(kProgram, {{"--root", root.string()}, {}, root.string()});
  server.initialize();
  long exported = 0;
  {
    NameSwapper swapper(root / "sub", root / "swap");
    for (const std::string& path : {std::string("sub/m.mod"), (root / "sub" / "m.mod").string()})
      exported += export_for_a_while(server, path, 1.5, swapper, [](const std::string& text) {
        ASSERT_EQ(text.find("OUTSIDE-SECRET"), std::string::npos) << text;
      });
    EXPECT_GT(swapper.swaps(), 100);
  }
  EXPECT_GT(exported, 0);
}

TEST(McpFileRace, AModelSwappedForAFifoNeverBlocksTheServer) {
  for (bool with_root : {false, true}) {
    SCOPED_TRACE(with_root ? "with a root" : "without a root");
    ScratchDir folder;
    write_file(folder, "m.mod", kModel);
    ASSERT_EQ(::mkfifo(folder.file("pipe.mod").c_str(), 0600), 0);
    SessionOptions options{{}, {}, folder.path()};
    if (with_root) options.args = {"--root", folder.path()};
    McpSession server(kProgram, options);
    server.initialize();
    long exported = 0;
    {
      NameSwapper swapper(folder.file("m.mod"), folder.file("pipe.mod"));
      exported = export_for_a_while(server, "m.mod", 1.5, swapper, [](const std::string& text) {
        // The script, or the refusal of what was opened.
        const bool answered = text.find("\"isError\":true") == std::string::npos ||
                              text.find("is a FIFO") != std::string::npos;
        EXPECT_TRUE(answered) << text;
      });
      EXPECT_GT(swapper.swaps(), 100);
    }
    EXPECT_GT(exported, 0);
    json pong = server.request({{"jsonrpc", "2.0"}, {"id", "p"}, {"method", "ping"}}, 60);
    EXPECT_EQ(pong["result"], json::object()) << pong.dump();
    server.close_input();
    EXPECT_EQ(server.wait_exit(), 0);
  }
}

TEST(McpFileRace, AnEmptyRootIsRefusedByOptionAndByEnvironment) {
  ScratchDir folder;
  const SessionOptions empties[] = {{{"--root", ""}, {}, folder.path()},
                                    {{"--root="}, {}, folder.path()},
                                    {{}, {{"ZELMAR_MCP_ROOT", ""}}, folder.path()}};
  for (const SessionOptions& options : empties) {
    McpSession server(kProgram, options);
    EXPECT_EQ(server.wait_exit(), 1);
    EXPECT_NE(server.stderr_text().find("No such file or directory: ''"), std::string::npos)
        << server.stderr_text();
  }
}

}  // namespace
}  // namespace zelmar::testing
