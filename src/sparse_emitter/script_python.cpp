#include "sparse_emitter/script_python.hpp"

#include <stdexcept>

#include "shared_types/pytext.hpp"

namespace zelmar::sparse_emitter {

namespace {

constexpr std::string_view kIncludeMark = "# zelmar-include: ";

bool identifier_char(char ch) {
  return (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') ||
         ch == '_' || static_cast<unsigned char>(ch) >= 0x80;
}

// `line` with each whole identifier of `fillings` outside string literals and comments replaced.
std::string filled(std::string_view line, const std::vector<PythonFilling>& fillings) {
  std::string out;
  out.reserve(line.size());
  std::size_t i = 0;
  while (i < line.size()) {
    const char ch = line[i];
    if (ch == '#') {
      out.append(line.substr(i));
      break;
    }
    if (ch == '\'' || ch == '"') {
      // A string literal on one line, to its closing quote (escapes skipped).
      std::size_t end = i + 1;
      while (end < line.size() && line[end] != ch) end += line[end] == '\\' ? 2 : 1;
      end = end < line.size() ? end + 1 : line.size();
      out.append(line.substr(i, end - i));
      i = end;
      continue;
    }
    if (identifier_char(ch)) {
      std::size_t end = i;
      while (end < line.size() && identifier_char(line[end])) ++end;
      const std::string_view word = line.substr(i, end - i);
      const PythonFilling* fill = nullptr;
      for (const PythonFilling& f : fillings)
        if (f.identifier == word) fill = &f;
      if (fill)
        out += fill->text;
      else
        out.append(word);
      i = end;
      continue;
    }
    out += ch;
    ++i;
  }
  return out;
}

void append_lines(std::vector<SolverBlockLine>& lines, std::string_view text, int base,
                  const std::vector<PythonPiece>& pieces,
                  const std::vector<PythonFilling>& fillings, std::vector<PlacedPiece>* placed) {
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = text.substr(start, end - start);
    start = end + 1;
    std::size_t spaces = 0;
    while (spaces < line.size() && line[spaces] == ' ') ++spaces;
    if (spaces == line.size()) {
      // A blank line is written empty, whatever the indentation around it.
      lines.push_back({0, std::string()});
      continue;
    }
    if (spaces % 4 != 0)
      throw std::logic_error("embedded Python indented by other than four spaces: " +
                             std::string(line));
    const int level = base + static_cast<int>(spaces / 4);
    const std::size_t mark = line.find(kIncludeMark);
    if (mark != std::string_view::npos) {
      const std::string_view name = line.substr(mark + kIncludeMark.size());
      const PythonPiece* piece = nullptr;
      for (const PythonPiece& p : pieces)
        if (p.name == name) piece = &p;
      if (!piece)
        throw std::logic_error("embedded Python includes an unknown piece: " + std::string(name));
      if (placed) placed->push_back({piece->name, lines.size()});
      append_lines(lines, piece->text, level, pieces, fillings, placed);
      continue;
    }
    lines.push_back({level, filled(line.substr(spaces), fillings)});
  }
}

}  // namespace

std::vector<SolverBlockLine> python_lines(std::string_view text,
                                          const std::vector<PythonPiece>& pieces,
                                          const std::vector<PythonFilling>& fillings,
                                          std::vector<PlacedPiece>* placed) {
  std::vector<SolverBlockLine> lines;
  append_lines(lines, text, 0, pieces, fillings, placed);
  return lines;
}

std::string PlaceList::text() const {
  std::string where = "[";
  for (const std::string& place : places_) {
    if (where.size() > 1) where += ", ";
    where += py_repr(Value(place.empty() ? std::string("the model") : place));
  }
  return where + "]";
}

}  // namespace zelmar::sparse_emitter
