#include "grb_emitter/python_text.hpp"

#include <stdexcept>

#include "shared_types/embedded_text.hpp"

namespace zelmar::grb_emitter {

namespace {

constexpr std::string_view kPlaceholderMark = "_ZMT_";

// `line` with its placeholders replaced, in one pass over the line (a fill's own text is never
// read again, whatever it holds).
std::string filled(const std::string& line, std::initializer_list<PythonFill> fills) {
  std::string out;
  std::size_t from = 0;
  for (std::size_t at = line.find(kPlaceholderMark); at != std::string::npos;
       at = line.find(kPlaceholderMark, from)) {
    const PythonFill* match = nullptr;
    for (const PythonFill& fill : fills)
      if (line.compare(at, fill.placeholder.size(), fill.placeholder) == 0) match = &fill;
    if (!match)
      throw std::logic_error("An embedded Python text holds an unfilled placeholder: " + line);
    out.append(line, from, at - from);
    out += match->text;
    from = at + match->placeholder.size();
  }
  if (from == 0) return line;
  out.append(line, from, std::string::npos);
  return out;
}

}  // namespace

std::vector<std::string> python_lines(std::string_view text,
                                      std::initializer_list<PythonFill> fills) {
  std::vector<std::string> lines = text_lines(text);
  for (std::string& line : lines)
    if (line.find(kPlaceholderMark) != std::string::npos) line = filled(line, fills);
  return lines;
}

}  // namespace zelmar::grb_emitter
