// The error text with the quoted source line and a caret, shared by the data parser and usable
// for any source text.
#include <string>
#include <string_view>
#include <vector>

#include "platform/compiler/core/dat_parser.hpp"
#include "shared_types/pytext.hpp"
#include "shared_types/utf8.hpp"

namespace zelmar::platform {

namespace {

// Code points of a quoted line shown around the column; longer lines are cut with "...".
constexpr std::size_t SHOWN_BEFORE = 60;
constexpr std::size_t SHOWN_AFTER = 40;

std::string_view line_text(std::string_view source, int line) {
  std::size_t start = 0;
  for (int l = 1; l < line; ++l) {
    std::size_t nl = source.find('\n', start);
    if (nl == std::string_view::npos) return {};
    start = nl + 1;
  }
  std::size_t end = source.find('\n', start);
  if (end == std::string_view::npos) end = source.size();
  std::string_view text = source.substr(start, end - start);
  if (text.ends_with('\r')) text.remove_suffix(1);
  return text;
}

// A file's path as given, as one line of valid text: bytes that are not UTF-8 as \xNN, control
// characters as '?'.
std::string shown_name(std::string_view name) {
  const std::string text = utf8_escape_invalid(name);
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    char32_t cp = utf8_decode_one(text, i);
    if (cp < 0x20 || cp == 0x7F) cp = U'?';
    utf8_append(out, cp);
  }
  return out;
}

}  // namespace

std::string format_source_error(std::string_view what, const SourceText& src, int line, int column,
                                std::string_view message) {
  const std::string_view source = src.text;
  std::string out(what);
  if (!src.name.empty())
    out += " at " + shown_name(src.name) + ":" + std::to_string(line) + ":" +
           std::to_string(column) + ": ";
  else
    out += " at line " + std::to_string(line) + ", column " + std::to_string(column) + ": ";
  // A message may quote the input (a text of the data a back end names); whatever it quotes, it
  // stays one line of valid text: bytes that are not UTF-8 as \xNN, controls as their escapes.
  out += printable_text(utf8_valid(message) ? std::string(message) : utf8_escape_invalid(message));

  // Quote the line; unprintable characters and bytes that are not UTF-8 show as '?', so the
  // message stays valid text whatever the input held.
  std::string_view text = line_text(source, line);
  if (text.starts_with("\xEF\xBB\xBF") && line == 1) text.remove_prefix(3);
  std::size_t caret = column > 1 ? static_cast<std::size_t>(column - 1) : 0;
  std::size_t length = utf8_length(text);
  if (caret > length) caret = length;
  if (length == 0) return out;
  std::size_t first = caret > SHOWN_BEFORE ? caret - SHOWN_BEFORE : 0;
  std::size_t last = caret + SHOWN_AFTER;
  // Only the shown window is decoded: a data file may be a single line of many megabytes.
  std::vector<char32_t> cps;
  std::size_t index = 0, i = 0;
  for (; i < text.size() && index < last; ++index) {
    char32_t cp = utf8_decode_one(text, i);
    if (index < first) continue;
    if (cp != U'\t' && (!py_isprintable(cp) || (cp >= 0xD800 && cp <= 0xDFFF))) cp = U'?';
    cps.push_back(cp);
  }
  bool cut_after = i < text.size();

  std::string shown = "    ";
  std::string marker = "    ";
  if (first > 0) {
    shown += "...";
    marker += "   ";
  }
  for (std::size_t k = 0; k < cps.size(); ++k) {
    utf8_append(shown, cps[k]);
    if (first + k < caret) marker += cps[k] == U'\t' ? '\t' : ' ';
  }
  if (cut_after) shown += "...";
  marker += '^';
  out += '\n';
  out += shown;
  out += '\n';
  out += marker;
  return out;
}

}  // namespace zelmar::platform
