// What a script prints, made safe for a terminal: a printed value (a column name from the data, a
// message) must not be able to move the cursor, retitle the window or ring the bell.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace zelmar::platform::detail {

// Passes text on to `sink` with every control character but line feed and tab written as an
// escape: "\r" for a carriage return, "\x1b" and the like for the rest of C0, DEL and the C1
// controls (U+0080 to U+009F, which UTF-8 writes as two bytes). Other bytes pass unchanged.
// Pieces may end inside a character; the rest of it is taken with the next piece.
class EscapedOutput {
 public:
  explicit EscapedOutput(std::function<void(std::string_view)> sink) : sink_(std::move(sink)) {}
  void write(std::string_view text);
  // Passes on a byte still held back at the end of the output.
  void finish();

 private:
  std::function<void(std::string_view)> sink_;
  bool held_c2_ = false;
  std::string out_;
};

}  // namespace zelmar::platform::detail
