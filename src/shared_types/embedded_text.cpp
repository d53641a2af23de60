#include "shared_types/embedded_text.hpp"

#include <stdexcept>
#include <utility>

namespace zelmar {

namespace {

constexpr std::string_view kIncludeMark = "# zelmar-include: ";

bool identifier_char(char ch) {
  return (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') ||
         ch == '_' || static_cast<unsigned char>(ch) >= 0x80;
}

// Whether `line` could hold a fill or a placeholder: most lines hold neither and are written as
// they stand, without reading them token by token.
bool may_fill(std::string_view line, std::span<const EmbeddedFill> fills) {
  if (line.find(kPlaceholderPrefix) != std::string_view::npos) return true;
  for (const EmbeddedFill& fill : fills)
    if (line.find(fill.identifier) != std::string_view::npos) return true;
  return false;
}

// A string literal or comment that holds a placeholder: no fill reaches it there.
void refuse_unreachable_placeholder(std::string_view part, std::string_view line) {
  if (part.find(kPlaceholderPrefix) != std::string_view::npos)
    throw std::logic_error("An embedded Python text holds a placeholder in a string or comment: " +
                           std::string(line));
}

// `line` with each whole identifier of `fills` outside string literals and comments replaced, in
// one pass over the line (a fill's own text is never read again, whatever it holds).
std::string filled(std::string_view line, std::span<const EmbeddedFill> fills) {
  if (!may_fill(line, fills)) return std::string(line);
  std::string out;
  out.reserve(line.size());
  std::size_t i = 0;
  while (i < line.size()) {
    const char ch = line[i];
    if (ch == '#') {
      refuse_unreachable_placeholder(line.substr(i), line);
      out.append(line.substr(i));
      break;
    }
    if (ch == '\'' || ch == '"') {
      // A string literal on one line, to its closing quote (escapes skipped).
      std::size_t end = i + 1;
      while (end < line.size() && line[end] != ch) end += line[end] == '\\' ? 2 : 1;
      end = end < line.size() ? end + 1 : line.size();
      refuse_unreachable_placeholder(line.substr(i, end - i), line);
      out.append(line.substr(i, end - i));
      i = end;
      continue;
    }
    if (identifier_char(ch)) {
      std::size_t end = i;
      while (end < line.size() && identifier_char(line[end])) ++end;
      const std::string_view word = line.substr(i, end - i);
      const EmbeddedFill* fill = nullptr;
      for (const EmbeddedFill& f : fills)
        if (f.identifier == word) fill = &f;
      if (fill)
        out += fill->text;
      else if (word.starts_with(kPlaceholderPrefix))
        throw std::logic_error("An embedded Python text holds an unfilled placeholder: " +
                               std::string(line));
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

void append_lines(std::vector<EmbeddedLine>& lines, std::string_view text, int base,
                  std::span<const EmbeddedPiece> pieces, std::span<const EmbeddedFill> fills,
                  std::vector<PlacedPiece>* placed) {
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
    // A tab's width is the reader's: beside the spaces of an include's level it would change
    // what the block holds.
    if (line[spaces] == '\t')
      throw std::logic_error("embedded Python indented by a tab: " + std::string(line));
    const int level = base + static_cast<int>(spaces / 4);
    const std::size_t mark = line.find(kIncludeMark);
    if (mark != std::string_view::npos) {
      const std::string_view name = line.substr(mark + kIncludeMark.size());
      const EmbeddedPiece* piece = nullptr;
      for (const EmbeddedPiece& p : pieces)
        if (p.name == name) piece = &p;
      if (!piece)
        throw std::logic_error("embedded Python includes an unknown piece: " + std::string(name));
      if (placed) placed->push_back({piece->name, lines.size()});
      append_lines(lines, piece->text, level, pieces, fills, placed);
      continue;
    }
    lines.push_back({level, filled(line.substr(spaces - spaces % 4), fills)});
  }
}

}  // namespace

std::vector<EmbeddedLine> embedded_lines(std::string_view text,
                                         std::span<const EmbeddedPiece> pieces,
                                         std::span<const EmbeddedFill> fills,
                                         std::vector<PlacedPiece>* placed) {
  std::vector<EmbeddedLine> lines;
  append_lines(lines, text, 0, pieces, fills, placed);
  return lines;
}

std::string indented(EmbeddedLine&& line) {
  if (line.level == 0) return std::move(line.text);
  std::string text(4 * static_cast<std::size_t>(line.level), ' ');
  text += line.text;
  return text;
}

}  // namespace zelmar
