#include "mcp_servers/solver_names.hpp"

#include <algorithm>
#include <array>
#include <string_view>
#include <utility>

#include "mcp_servers/boundary_checks.hpp"
#include "shared_types/unicode_props.hpp"
#include "shared_types/utf8.hpp"

namespace zelmar::mcp_servers {

namespace {

// Code points first..last, every `stride`-th one, lower-case to the code point `offset` away.
struct LowerRun {
  char32_t first;
  char32_t last;
  int stride;
  int offset;
};

#include "mcp_servers/unicode_lower_table.inc"

void append_lower(std::string& out, char32_t cp) {
  if (cp == 0x130) {  // LATIN CAPITAL LETTER I WITH DOT ABOVE: "i" and COMBINING DOT ABOVE
    utf8_append(out, U'i');
    utf8_append(out, 0x307);
    return;
  }
  const LowerRun* end = std::end(kLowerRuns);
  const LowerRun* run = std::lower_bound(std::begin(kLowerRuns), end, cp,
                                         [](const LowerRun& r, char32_t c) { return r.last < c; });
  if (run != end && run->first <= cp && (cp - run->first) % static_cast<char32_t>(run->stride) == 0)
    cp = static_cast<char32_t>(static_cast<int>(cp) + run->offset);
  utf8_append(out, cp);
}

}  // namespace

std::string unicode_lower(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) append_lower(out, utf8_decode_one(text, i));
  return out;
}

std::string unicode_strip(const std::string& text) {
  std::size_t begin = 0;
  std::size_t end = text.size();
  // The first code point that is not white space, then the end of the last one.
  for (std::size_t i = 0; i < text.size();) {
    std::size_t at = i;
    if (!unicode_isspace(utf8_decode_one(text, i))) {
      begin = at;
      break;
    }
    begin = i;
  }
  for (std::size_t i = begin; i < text.size();) {
    if (!unicode_isspace(utf8_decode_one(text, i))) end = i;
  }
  if (begin >= text.size()) return "";
  return text.substr(begin, end - begin);
}

std::string _normalize_solver(const Value& solver) {
  check_text_argument("solver", solver, true);
  if (solver.is_none() || solver.as_str().empty()) return "scipy";
  static const std::array<std::pair<std::string_view, std::string_view>, 3> solver_aliases = {{
      {"highs", "scipy"},
      {"scipy", "scipy"},
      {"gurobi", "gurobi"},
  }};
  std::string normalized = unicode_lower(unicode_strip(solver.as_str()));
  for (const auto& [name, key] : solver_aliases)
    if (normalized == name) return std::string(key);
  return normalized;
}

std::string _solve_backend(const Value& solver) {
  check_text_argument("solver", solver, true);
  return _normalize_solver(solver) == "gurobi" ? "gurobi" : "scipy";
}

}  // namespace zelmar::mcp_servers
