// Whole-file text reading and writing as Python's open() does it.
#include "platform/files/text_file.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "shared_types/errors.hpp"
#include "support/files.hpp"
#include "support/scratch_dir.hpp"

namespace zelmar {
namespace {

using platform::read_text_file;
using platform::write_text_file;

using ::zelmar::testing::read_file;

// A carriage return directly before a line feed counts with it as one line end, and a lone one
// counts by itself: "a\r\r\nb" holds two line ends and gives "a\n\nb".
TEST(ReadTextFile, TurnsEveryLineEndIntoALineFeed) {
  testing::ScratchDir dir;
  const std::pair<std::string, std::string> cases[] = {
      {"a\r\nb\r\n", "a\nb\n"},
      {"a\rb\r", "a\nb\n"},
      {"a\r\r\nb", "a\n\nb"},
      {"\xef\xbb\xbf"
       "x\n",
       "\xef\xbb\xbf"
       "x\n"},  // a byte-order mark stays
      {"caf\xc3\xa9", "caf\xc3\xa9"},
      {"", ""},
  };
  for (const auto& [bytes, text] : cases) {
    // Binary mode keeps the bytes as listed, and the temporary stream closes at the end of the
    // statement, so the file is complete before it is read.
    std::ofstream(dir.file("f"), std::ios::binary) << bytes;
    EXPECT_EQ(read_text_file(dir.file("f")), text);
  }
}

// Positions count bytes from zero: the first line takes 14 with its line feed and "// caf" six
// more, which puts 0xe9 at 20. A range appears when several bytes form a valid start, as in
// "ab\xe2\x82" with 2-3. After 0xed, 0xa0 would begin a surrogate, so only the first byte is
// named.
TEST(ReadTextFile, RejectsBytesThatAreNotUtf8AsPythonsDecoderWordsIt) {
  testing::ScratchDir dir;
  // The texts are those of Python's bytes.decode('utf-8').
  const std::pair<std::string, std::string> cases[] = {
      {"dvar float x;\n// caf\xe9\n",
       "'utf-8' codec can't decode byte 0xe9 in position 20: invalid continuation byte"},
      {"\xff", "'utf-8' codec can't decode byte 0xff in position 0: invalid start byte"},
      {"ab\xe2\x82", "'utf-8' codec can't decode bytes in position 2-3: unexpected end of data"},
      {"\xe2\x82(", "'utf-8' codec can't decode bytes in position 0-1: invalid continuation byte"},
      {"\xed\xa0\x80",
       "'utf-8' codec can't decode byte 0xed in position 0: invalid continuation byte"},
      {"\xf0\x9f\x98", "'utf-8' codec can't decode bytes in position 0-2: unexpected end of data"},
  };
  for (const auto& [bytes, message] : cases) {
    std::ofstream(dir.file("f"), std::ios::binary) << bytes;
    try {
      read_text_file(dir.file("f"));
      // Reached only when nothing was thrown; without it, accepted bytes would pass unnoticed.
      ADD_FAILURE() << "accepted";
    } catch (const UnicodeDecodeError& e) {
      EXPECT_EQ(std::string(e.what()), message);
    }
  }
}

TEST(TextFiles, ReportFileSystemFaultsInPythonsWords) {
  testing::ScratchDir dir;
  // A regular file, used further down as if it were a folder to provoke errno 20.
  std::ofstream(dir.file("plain")) << "x";
  // The declared return type copies the message into a string before the caught exception is
  // destroyed. An action that throws nothing yields "no error", which matches none of the expected
  // texts.
  auto message_of = [](auto&& action) -> std::string {
    try {
      action();
    } catch (const OSError& e) {
      return e.what();
    }
    return "no error";
  };
  EXPECT_EQ(message_of([&] { read_text_file(dir.file("none")); }),
            "[Errno 2] No such file or directory: '" + dir.file("none") + "'");
  EXPECT_EQ(message_of([&] { read_text_file(dir.path()); }),
            "[Errno 21] Is a directory: '" + dir.path() + "'");
  // Missing parent folders are reported and not created.
  EXPECT_EQ(message_of([&] { write_text_file(dir.file("no/such/out.txt"), "x"); }),
            "[Errno 2] No such file or directory: '" + dir.file("no/such/out.txt") + "'");
  EXPECT_EQ(message_of([&] { write_text_file(dir.path(), "x"); }),
            "[Errno 21] Is a directory: '" + dir.path() + "'");
  EXPECT_EQ(message_of([&] { read_text_file(dir.file("plain/x")); }),
            "[Errno 20] Not a directory: '" + dir.file("plain/x") + "'");
}

TEST(WriteTextFile, ReplacesTheContentWithExactlyTheText) {
  testing::ScratchDir dir;
  // The first text has 30 bytes and the second 12, so a write that failed to truncate would leave
  // a visible tail. The second also ends without a line feed, and none may be added.
  write_text_file(dir.file("out"), "a much longer earlier content\n");
  write_text_file(dir.file("out"), "{\n  \"x\": 1\n}");
  EXPECT_EQ(read_file(dir.file("out")), "{\n  \"x\": 1\n}");
  // Empty text must still empty the file, not leave the earlier content standing.
  write_text_file(dir.file("out"), "");
  EXPECT_EQ(read_file(dir.file("out")), "");
}

}  // namespace
}  // namespace zelmar
