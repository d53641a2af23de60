/*
 * Decodes, encodes and checks UTF-8 at two levels of strictness. utf8_decode_one is lenient: it
 * turns a byte it cannot use into a lone surrogate and moves on, so loops over it end on whatever
 * input they get. utf8_first_fault is strict, and the validity test, the error message and the
 * escaping rest on it.
 */
#include "shared_types/utf8.hpp"

#include <cstdio>

namespace zelmar {

// The caller must keep i below s.size(), since the first byte is read unchecked.
char32_t utf8_decode_one(std::string_view s, std::size_t& i) {
  auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  unsigned char b0 = byte(i);
  if (b0 < 0x80) {
    ++i;
    return b0;
  }
  int len = 0;
  char32_t cp = 0;
  // The smallest code point that needs this length; a smaller result is an overlong form, as C0 80
  // for 0, and is refused below.
  char32_t min = 0;
  if ((b0 & 0xE0) == 0xC0) {
    len = 2;
    cp = b0 & 0x1F;
    min = 0x80;
  } else if ((b0 & 0xF0) == 0xE0) {
    len = 3;
    cp = b0 & 0x0F;
    min = 0x800;
  } else if ((b0 & 0xF8) == 0xF0) {
    len = 4;
    cp = b0 & 0x07;
    min = 0x10000;
  }
  // No length means a stray continuation byte or a byte from F8 up. Only one byte is consumed on
  // failure, so the bytes after it are decoded afresh.
  if (len == 0 || i + static_cast<std::size_t>(len) > s.size()) {
    ++i;
    return 0xDC00 + b0;
  }
  for (int k = 1; k < len; ++k) {
    unsigned char b = byte(i + static_cast<std::size_t>(k));
    if ((b & 0xC0) != 0x80) {
      ++i;
      return 0xDC00 + b0;
    }
    // Each continuation byte adds six bits: E2 82 AC goes 0x2, 0x82, 0x20AC.
    cp = (cp << 6) | (b & 0x3F);
  }
  if (cp < min || cp > 0x10FFFF) {
    ++i;
    return 0xDC00 + b0;
  }
  i += static_cast<std::size_t>(len);
  return cp;
}

void utf8_append(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

std::optional<Utf8Fault> utf8_first_fault(std::string_view bytes) {
  const std::size_t n = bytes.size();
  auto at = [&](std::size_t k) { return static_cast<unsigned char>(bytes[k]); };
  std::size_t i = 0;
  while (i < n) {
    unsigned char b0 = at(i);
    if (b0 < 0x80) {
      ++i;
      continue;
    }
    std::size_t len = 0;
    unsigned char lo = 0x80, hi = 0xBF;  // allowed range of the second byte
    if (b0 >= 0xC2 && b0 <= 0xDF) {
      len = 2;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
      len = 3;
      // The second byte's range already excludes overlong forms (after E0 and F0), surrogates
      // (after ED) and values above U+10FFFF (after F4), so no code point has to be computed.
      if (b0 == 0xE0) lo = 0xA0;
      if (b0 == 0xED) hi = 0x9F;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
      len = 4;
      if (b0 == 0xF0) lo = 0x90;
      if (b0 == 0xF4) hi = 0x8F;
    } else {
      return Utf8Fault{i, i + 1, "invalid start byte"};
    }
    for (std::size_t k = 1; k < len; ++k) {
      if (i + k >= n) return Utf8Fault{i, n, "unexpected end of data"};
      unsigned char b = at(i + k);
      bool ok = (k == 1) ? (b >= lo && b <= hi) : (b >= 0x80 && b <= 0xBF);
      // The end leaves out the offending byte, which may itself start a valid character.
      if (!ok) return Utf8Fault{i, i + k, "invalid continuation byte"};
    }
    i += len;
  }
  return std::nullopt;
}

std::string utf8_fault(std::string_view bytes) {
  const std::optional<Utf8Fault> fault = utf8_first_fault(bytes);
  if (!fault) return {};
  char buf[160];
  if (fault->end - fault->start == 1) {
    std::snprintf(buf, sizeof buf, "'utf-8' codec can't decode byte 0x%02x in position %zu: %s",
                  static_cast<unsigned char>(bytes[fault->start]), fault->start, fault->reason);
  } else {
    // The message gives the last position inclusively, while end is one past it.
    std::snprintf(buf, sizeof buf, "'utf-8' codec can't decode bytes in position %zu-%zu: %s",
                  fault->start, fault->end - 1, fault->reason);
  }
  return buf;
}

bool utf8_valid(std::string_view s) { return !utf8_first_fault(s); }

std::string utf8_escape_invalid(std::string_view s, std::size_t max_code_points) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(s.size());
  std::size_t taken = 0;
  for (std::size_t i = 0; i < s.size() && taken < max_code_points; ++taken) {
    const std::size_t start = i;
    utf8_decode_one(s, i);
    std::string_view one = s.substr(start, i - start);
    // The second check is needed because utf8_decode_one accepts an encoded surrogate: ED A0 80
    // comes back as one code point but is not strict UTF-8, so its three bytes are escaped.
    if (static_cast<unsigned char>(one[0]) < 0x80 || utf8_valid(one)) {
      out.append(one);
      continue;
    }
    for (char c : one) {
      const auto b = static_cast<unsigned char>(c);
      out += "\\x";
      out += kHex[b >> 4];
      out += kHex[b & 0xF];
    }
  }
  return out;
}

std::size_t utf8_length(std::string_view s) {
  std::size_t n = 0, i = 0;
  while (i < s.size()) {
    utf8_decode_one(s, i);
    ++n;
  }
  return n;
}

}  // namespace zelmar
