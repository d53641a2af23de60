// repr() and json.dumps of strings against CPython, and the printed form of a text of the data
// against the scripts' own function for it (printed_text.py): every code point once, and random
// strings of quotes, backslashes, control characters, non-BMP characters, lone surrogates and
// bytes that are not UTF-8 (which we read as Python's surrogate escapes).
#include <gtest/gtest.h>

#include <random>

#include "python_oracle.hpp"
#include "shared_types/json.hpp"
#include "shared_types/pytext.hpp"
#include "shared_types/utf8.hpp"

namespace zelmar {
namespace {

using testing::from_hex;
using testing::run_python;
using testing::split_lines;
using testing::to_hex;

// The scripts' printed_text module is read from the file named by PRINTED_TEXT_MODULE.
const std::string kScript =
    std::string("PRINTED_TEXT = ") + py_str_repr(PRINTED_TEXT_MODULE) + R"PY(
import json
printed = {}
exec(open(PRINTED_TEXT, encoding='utf-8').read(), printed)
out = []
for line in open(sys.argv[1]):
    s = dec(line.strip())
    try:
        bytes.fromhex(line.strip()).decode('utf-8')
        raw = enc(json.dumps(s, ensure_ascii=False))
    except UnicodeDecodeError:
        raw = '-'  # we copy such bytes through unchanged; see CopiesBytesThatAreNotUtf8
    out.append(' '.join([enc(repr(s)), enc(json.dumps(s)), raw,
                         enc(printed['_zm_printable'](s))]))
open(sys.argv[2], 'w').write('\n'.join(out) + '\n')
)PY";

void compare_with_python(const std::vector<std::string>& strings) {
  std::string input;
  for (const auto& s : strings) input += to_hex(s) + '\n';
  std::vector<std::string> expected =
      split_lines(run_python(std::string(testing::kPyPrelude) + kScript, input));
  ASSERT_EQ(expected.size(), strings.size());
  JsonDumpOptions keep_unicode;
  keep_unicode.ensure_ascii = false;
  int failures = 0;
  for (std::size_t i = 0; i < strings.size() && failures < 20; ++i) {
    const std::string& s = strings[i];
    std::string raw = utf8_valid(s) ? to_hex(py_json_dumps(Value(s), keep_unicode)) : "-";
    std::string ours = to_hex(py_str_repr(s)) + ' ' + to_hex(py_json_dumps(Value(s))) + ' ' + raw +
                       ' ' + to_hex(printable_text(s));
    if (ours != expected[i]) {
      ++failures;
      ADD_FAILURE() << "input " << to_hex(s) << "\n ours:   " << py_str_repr(s) << " "
                    << printable_text(s) << "\n python: " << expected[i];
    }
    EXPECT_EQ(py_repr(Value(s)), py_str_repr(s));
    EXPECT_EQ(py_str(Value(s)), s);
  }
  EXPECT_EQ(failures, 0);
}

TEST(StrRepr, EveryCodePointMatchesPython) {
  std::vector<std::string> strings;
  for (char32_t base = 0; base < 0x110000; base += 64) {
    std::string s;
    for (char32_t cp = base; cp < base + 64; ++cp) utf8_append(s, cp);
    strings.push_back(std::move(s));
  }
  compare_with_python(strings);
}

TEST(StrRepr, RandomStringsMatchPython) {
  std::mt19937_64 rng(99);
  auto pick = [&](std::uint64_t n) { return static_cast<std::uint32_t>(rng() % n); };
  const char32_t specials[] = {'\'',   '"',    '\\',   '\n',   '\r',    '\t',     0,
                               7,      0x1b,   0x7f,   0x85,   0xa0,    0xad,     0x2028,
                               0x2029, 0x200b, 0xfeff, 0xe000, 0x1f600, 0x10ffff, 0xd800,
                               0xdbff, 0xdc00, 0xdcff, 0xdfff, 0x378,   0xffff};
  std::vector<std::string> strings;
  for (int n = 0; n < 60000; ++n) {
    std::string s;
    int len = static_cast<int>(pick(24));
    if (pick(10) == 0) {
      // Raw bytes, mostly not UTF-8.
      for (int k = 0; k < len; ++k) s += static_cast<char>(pick(256));
    } else {
      for (int k = 0; k < len; ++k) {
        char32_t cp;
        switch (pick(6)) {
          case 0:
            cp = specials[pick(std::size(specials))];
            break;
          case 1:
            cp = 0x20 + pick(0x5f);
            break;
          case 2:
            cp = pick(0x100);
            break;
          case 3:
            cp = pick(0x10000);
            break;
          case 4:
            cp = 0x10000 + pick(0x100000);
            break;
          default:
            cp = 0x20 + pick(0x60);
            break;
        }
        utf8_append(s, cp);
      }
    }
    strings.push_back(std::move(s));
  }
  compare_with_python(strings);
}

TEST(StrRepr, CopiesBytesThatAreNotUtf8) {
  // json.dumps(..., ensure_ascii=False) keeps text as it is: bytes that are not UTF-8 come out
  // unchanged (Python would hold them as surrogate escapes and write them back the same way).
  JsonDumpOptions keep_unicode;
  keep_unicode.ensure_ascii = false;
  EXPECT_EQ(py_json_dumps(Value("a\xff\xe2\x82"), keep_unicode), "\"a\xff\xe2\x82\"");
  EXPECT_EQ(py_json_dumps(Value("a\xff")), "\"a\\udcff\"");
}

TEST(StrRepr, QuoteChoice) {
  EXPECT_EQ(py_str_repr("it's"), "\"it's\"");
  EXPECT_EQ(py_str_repr("say \"hi\""), "'say \"hi\"'");
  EXPECT_EQ(py_str_repr("both ' and \""), "'both \\' and \"'");
  EXPECT_EQ(py_str_repr("\xff"), "'\\udcff'");  // a byte that is not UTF-8
}

}  // namespace
}  // namespace zelmar
