// UTF-8 helpers. Bytes that are not valid UTF-8 decode as lone surrogates U+DC80..U+DCFF
// (Python's "surrogateescape"), so no input is ever lost or crashes a text form.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace zelmar {

// Decodes one code point at s[i] and advances i past it.
char32_t utf8_decode_one(std::string_view s, std::size_t& i);
// Appends the UTF-8 encoding of cp (surrogates are encoded as three bytes, like Python's
// "surrogatepass").
void utf8_append(std::string& out, char32_t cp);
// The bytes s[start, end) that make s not strict UTF-8 first, as Python's decoder finds them, with
// its reason ("invalid start byte", "invalid continuation byte", "unexpected end of data").
struct Utf8Fault {
  std::size_t start;
  std::size_t end;
  const char* reason;
};
// The first fault of s, none when s is strict UTF-8.
std::optional<Utf8Fault> utf8_first_fault(std::string_view s);
// Whether s is strict UTF-8 (what Python's "strict" decoder accepts).
bool utf8_valid(std::string_view s);
// The first fault that makes s not strict UTF-8, worded as Python's decoder words it
// ("'utf-8' codec can't decode byte 0x.. in position N: invalid start byte"), or "" when there is
// none.
std::string utf8_fault(std::string_view s);
// `s` with every byte that is not part of strict UTF-8 written as "\xNN" (lower-case hex, as
// Python's repr shows such a byte): valid text whatever `s` holds. At most `max_code_points` code
// points of `s` are taken, never part of one.
std::string utf8_escape_invalid(std::string_view s,
                                std::size_t max_code_points = std::string::npos);
// Number of code points (len() of the Python str).
std::size_t utf8_length(std::string_view s);
// str.isprintable() of one code point.
bool py_isprintable(char32_t cp);

}  // namespace zelmar
