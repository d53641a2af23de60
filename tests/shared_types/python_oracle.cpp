/*
 * Runs a Python script over a batch of input in a temporary directory and carries values to it as
 * text. A test encodes its samples with to_hex or encode_value, puts kPyPrelude before its script
 * if it needs the decoders, and cuts run_python's answer with split_lines. Hex keeps spaces,
 * newlines and invalid UTF-8 out of the lines. encode_to and the prelude's decode_value are two
 * halves of one token format and must change together.
 */
#include "python_oracle.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "support/files.hpp"
#include "support/run_program.hpp"

namespace zelmar::testing {

std::string run_python(const std::string& script, const std::string& input) {
  namespace fs = std::filesystem;
  // mkdtemp replaces the six X's in place, so the string must be writable and afterwards holds the
  // directory's real name.
  std::string templ = (fs::temp_directory_path() / "zelmar_py_XXXXXX").string();
  if (!mkdtemp(templ.data())) {
    ADD_FAILURE() << "cannot create a temporary directory";
    return "";
  }
  fs::path dir(templ);
  fs::path script_path = dir / "check.py", in_path = dir / "input", out_path = dir / "output";
  write_file(script_path, script);
  write_file(in_path, input);

  RunOptions options;
  options.timeout_seconds = 600;
  // With -X utf8, a script's open() without an encoding reads and writes UTF-8 whatever the
  // locale.
  ProgramRun run = run_program(
      {kPython, "-X", "utf8", script_path.string(), in_path.string(), out_path.string()}, options);
  std::string result;
  if (run.exit_code != 0)
    ADD_FAILURE() << "python failed (" << kPython << ", exit " << run.exit_code << "):\n"
                  << run.err;
  else
    result = read_file(out_path);
  // The error code keeps a failed clean-up from throwing and losing the result.
  std::error_code ec;
  fs::remove_all(dir, ec);
  return result;
}

std::string to_hex(std::string_view bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  // As a signed char, a byte from 0x80 up would give a negative index.
  for (unsigned char c : bytes) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

std::string from_hex(std::string_view hex) {
  // Takes lower-case digits only, as to_hex writes them; 'A' would give -22.
  auto val = [](char c) { return c <= '9' ? c - '0' : c - 'a' + 10; };
  std::string out;
  out.reserve(hex.size() / 2);
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
    out += static_cast<char>(val(hex[i]) * 16 + val(hex[i + 1]));
  return out;
}

namespace {
void encode_to(std::string& out, const Value& v) {
  if (!out.empty()) out += ' ';
  switch (v.kind()) {
    case Kind::None:
      out += 'N';
      return;
    case Kind::Bool:
      out += v.as_bool() ? 'T' : 'F';
      return;
    case Kind::Int:
      out += 'i' + std::to_string(v.as_int());
      return;
    case Kind::Float: {
      // The bits go out most significant first, as the script's '>d' expects, so -0.0 and nan
      // survive: 1.0 becomes f3ff0000000000000.
      double d = v.as_float();
      std::uint64_t bits = 0;
      std::memcpy(&bits, &d, sizeof bits);
      char buf[24];
      std::snprintf(buf, sizeof buf, "f%016llx", static_cast<unsigned long long>(bits));
      out += buf;
      return;
    }
    case Kind::Str:
      out += 's' + to_hex(v.as_str());
      return;
    case Kind::List:
    case Kind::Tuple:
      // The count tells the reader how many values follow, so no closing token is needed: [1,
      // (True,)] becomes "L2 i1 U1 T".
      out += (v.is_list() ? 'L' : 'U') + std::to_string(v.items().size());
      for (const auto& x : v.items()) encode_to(out, x);
      return;
    case Kind::Dict:
      out += 'D' + std::to_string(v.as_dict().size());
      for (const auto& kv : v.as_dict()) {
        encode_to(out, kv.first);
        encode_to(out, kv.second);
      }
      return;
  }
}
}  // namespace

std::string encode_value(const Value& v) {
  std::string out;
  encode_to(out, v);
  return out;
}

const char* const kPyPrelude = R"PY(
import codecs, struct, sys
def _zelmar_errors(e):
    b, i = e.object, e.start
    if b[i] == 0xED and i + 2 < len(b) and 0xA0 <= b[i + 1] <= 0xBF and 0x80 <= b[i + 2] <= 0xBF:
        return (chr(((b[i] & 0x0F) << 12) | ((b[i + 1] & 0x3F) << 6) | (b[i + 2] & 0x3F)), i + 3)
    return (chr(0xDC00 + b[i]), i + 1)
codecs.register_error('zelmar', _zelmar_errors)
def enc(s):
    return s.encode('utf-8', 'surrogatepass').hex()
def dec(h):
    return bytes.fromhex(h).decode('utf-8', 'zelmar')
def decode_value(line):
    toks = line.split()
    pos = 0
    def one():
        nonlocal pos
        t = toks[pos]; pos += 1
        c, rest = t[0], t[1:]
        if c == 'N': return None
        if c == 'T': return True
        if c == 'F': return False
        if c == 'i': return int(rest)
        if c == 'f': return struct.unpack('>d', bytes.fromhex(rest))[0]
        if c == 's': return dec(rest)
        n = int(rest)
        if c == 'L': return [one() for _ in range(n)]
        if c == 'U': return tuple(one() for _ in range(n))
        d = {}
        for _ in range(n):
            k = one(); d[k] = one()
        return d
    return one()
)PY";

std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t nl = text.find('\n', start);
    // A last line without a newline still counts, and empty lines inside stay: "a\n\nb" gives "a",
    // "" and "b".
    if (nl == std::string::npos) nl = text.size();
    lines.push_back(text.substr(start, nl - start));
    start = nl + 1;
  }
  return lines;
}

}  // namespace zelmar::testing
