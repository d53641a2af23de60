/*
 * Splits an embedded text into lines with its placeholders filled, then renders each as one
 * indented string, in order.
 */
#include "grb_emitter/python_text.hpp"

#include <utility>

namespace zelmar::grb_emitter {

std::vector<std::string> python_lines(std::string_view text,
                                      std::initializer_list<PythonFill> fills) {
  std::vector<EmbeddedLine> embedded = embedded_lines(text, {}, {fills.begin(), fills.size()});
  std::vector<std::string> lines;
  lines.reserve(embedded.size());
  // Nothing reads `embedded` after this loop, so its lines may be moved from.
  for (EmbeddedLine& line : embedded) lines.push_back(indented(std::move(line)));
  return lines;
}

}  // namespace zelmar::grb_emitter
