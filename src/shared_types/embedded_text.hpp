// The lines of a text embedded from a Python file of the tree (cmake/EmbedPython.cmake), for the
// generators that write such text into a script line by line.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zelmar {

// The lines of `text`, without their line ends; a final line end adds no empty line.
inline std::vector<std::string> text_lines(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    lines.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

}  // namespace zelmar
