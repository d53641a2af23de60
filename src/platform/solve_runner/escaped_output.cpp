#include "platform/solve_runner/escaped_output.hpp"

namespace zelmar::platform::detail {

namespace {

void append_hex_escape(std::string& out, unsigned code) {
  static constexpr char kDigits[] = "0123456789abcdef";
  out += "\\x";
  out += kDigits[(code >> 4) & 0xf];
  out += kDigits[code & 0xf];
}

}  // namespace

void EscapedOutput::write(std::string_view text) {
  out_.clear();
  out_.reserve(text.size() + 16);
  for (char ch : text) {
    const auto b = static_cast<unsigned char>(ch);
    if (held_c2_) {
      held_c2_ = false;
      if (b >= 0x80 && b <= 0x9f) {
        append_hex_escape(out_, b);  // U+0080..U+009F
        continue;
      }
      out_ += '\xc2';
    }
    if (b == 0xc2) {
      held_c2_ = true;
    } else if (b == '\n' || b == '\t') {
      out_ += ch;
    } else if (b == '\r') {
      out_ += "\\r";
    } else if (b < 0x20 || b == 0x7f) {
      append_hex_escape(out_, b);
    } else {
      out_ += ch;
    }
  }
  if (!out_.empty()) sink_(out_);
}

void EscapedOutput::finish() {
  if (!held_c2_) return;
  held_c2_ = false;
  sink_(std::string_view("\xc2", 1));
}

}  // namespace zelmar::platform::detail
