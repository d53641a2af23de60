/*
 * Recognises the fixed tail of a generated SciPy script by comparing text, without parsing Python.
 * match_solver_block reads one variable name from the script's last line, rebuilds the whole
 * solver block around it from the generator's own lines and compares the two byte for byte.
 * mark_program_lists then walks the segments planned for the text before the block, last to first,
 * while small helpers consume the code between the lists piece by piece. Any deviation ends the
 * attempt with nullopt or false.
 */
#include "platform/solve_runner/solver_block_match.hpp"

#include <string>

#include "sparse_emitter/solver_block_text.hpp"

namespace zelmar::platform::detail {

namespace {

using Segment = LiteralPlan::Segment;

// Puts a line feed between lines but none after the last, so the caller has to drop a trailing one
// from the script before comparing. `loop_line` counts from 0 at the block's first line and is
// left as it was when no line matches.
std::string block_text(const std::string& R, bool mixed_integer, std::size_t& loop_line) {
  std::string text;
  std::size_t index = 0;
  for (const auto& line : sparse_emitter::solver_block_lines(R, mixed_integer)) {
    if (index > 0) text += '\n';
    if (line.text == sparse_emitter::kSolutionLoopFirstLine) loop_line = index;
    text.append(static_cast<std::size_t>(line.level) * 4, ' ');
    text += line.text;
    ++index;
  }
  return text;
}

// Accepts "r1" but neither "1r" nor an empty text. The name is spliced into the expected block, so
// an expression or a call in its place ends the match here.
bool plain_identifier(std::string_view s) {
  if (s.empty()) return false;
  for (std::size_t i = 0; i < s.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    bool alpha = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
    if (!alpha && !(i > 0 && c >= '0' && c <= '9')) return false;
  }
  return true;
}

// Consumes `prefix` from `s`.
bool eat(std::string_view& s, std::string_view prefix) {
  // substr stops at the end of `s`, so a text shorter than the prefix compares unequal, and `s` is
  // left untouched on failure.
  if (s.substr(0, prefix.size()) != prefix) return false;
  s.remove_prefix(prefix.size());
  return true;
}

bool eat_digits(std::string_view& s) {
  std::size_t n = 0;
  while (n < s.size() && s[n] >= '0' && s[n] <= '9') ++n;
  if (n == 0) return false;
  s.remove_prefix(n);
  return true;
}

// Consumes "A_eq = csr_matrix((A_eq_data, (A_eq_rows, A_eq_cols)), shape=(R, N)) if len(b_eq) > 0
// else None\n" for eq and then for ub.
bool matrix_lines(std::string_view& s) {
  // A mismatch in the ub line leaves `s` already past the eq line; the caller gives up then and
  // does not reuse it.
  for (std::string_view m : {std::string_view("eq"), std::string_view("ub")}) {
    const std::string a = "A_" + std::string(m);
    if (!eat(s, a + " = csr_matrix((" + a + "_data, (" + a + "_rows, " + a + "_cols)), shape=(") ||
        !eat_digits(s) || !eat(s, ", ") || !eat_digits(s) ||
        !eat(s, ")) if len(b_" + std::string(m) + ") > 0 else None\n"))
      return false;
  }
  return true;
}

// "var_names = [" string literals separated by ", " "]\n": names the literal fast path leaves to
// Python (quotes, escapes, non-ASCII text), but still only a list of texts.
bool names_line(std::string_view s) {
  if (!eat(s, "var_names = [")) return false;
  bool first = true;
  while (!s.empty() && s[0] != ']') {
    if (!first && !eat(s, ", ")) return false;
    first = false;
    if (s.empty() || (s[0] != '\'' && s[0] != '"')) return false;
    const char q = s[0];
    std::size_t i = 1;
    while (i < s.size() && s[i] != q) {
      if (s[i] == '\n') return false;
      // A backslash takes the next character with it, so the inner quote of 'a\'b' does not close
      // the text. This may carry `i` past the end, which the check after the loop catches.
      i += s[i] == '\\' ? 2 : 1;
    }
    if (i >= s.size()) return false;
    s.remove_prefix(i + 1);
  }
  // Nothing may follow the bracket, neither a subscript nor another statement. An empty list
  // passes.
  return s == "]\n";
}

bool comment_or_blank(std::string_view line) {
  std::size_t i = 0;
  while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
  return i == line.size() || line[i] == '#';
}

// "objective_offset = <float>", "# Constraints (sparse)", comment lines, "from scipy.sparse import
// csr_matrix", each ended by a line feed.
bool objective_and_header(std::string_view s) {
  if (!eat(s, "objective_offset = ")) return false;
  std::size_t n = 0;
  while (n < s.size() && s[n] != '\n') {
    char c = s[n++];
    // Lets 1e-05 and -2.5 through. With e as the only letter, inf, nan and nearly every name or
    // call are refused.
    bool numeric = (c >= '0' && c <= '9') || c == '.' || c == 'e' || c == '-' || c == '+';
    if (!numeric) return false;
  }
  s.remove_prefix(n);
  if (!eat(s, "\n# Constraints (sparse)\n")) return false;
  for (;;) {
    // Compares all that remains, so the import must be the segment's last line. Otherwise each
    // pass removes at least one character, which ends the loop.
    if (s == "from scipy.sparse import csr_matrix\n") return true;
    std::size_t end = s.find('\n');
    if (end == std::string_view::npos || !comment_or_blank(s.substr(0, end))) return false;
    s.remove_prefix(end + 1);
  }
}

bool is_literal(const Segment& seg, std::string_view name) {
  return seg.kind == LiteralPlan::Kind::Literal && seg.name == name;
}

}  // namespace

std::optional<SolverBlockMatch> match_solver_block(std::string_view script) {
  constexpr std::string_view kLastLine = "results_container['scipy_output'] = ";
  // The generated text has no line feed after its last line; a saved copy may have one.
  if (!script.empty() && script.back() == '\n') script.remove_suffix(1);
  std::size_t last_start = script.rfind('\n');
  if (last_start == std::string_view::npos) return std::nullopt;
  std::string_view last = script.substr(last_start + 1);
  if (last.substr(0, kLastLine.size()) != kLastLine) return std::nullopt;
  std::string R(last.substr(kLastLine.size()));
  if (!plain_identifier(R)) return std::nullopt;
  // Which form the script has is not known yet, so both are built. `m` starts afresh each time, so
  // a `loop_line` from the failed form is not carried over.
  for (bool mixed : {false, true}) {
    SolverBlockMatch m;
    m.mixed_integer = mixed;
    std::string text = block_text(R, mixed, m.loop_line);
    // The block's first line is blank: the line before it ends right where the block starts.
    if (script.size() <= text.size()) continue;
    // With 1000 characters of script and a block of 400, `begin` is 600 and character 599 must be
    // a line feed. The script being strictly longer keeps `begin - 1` in range.
    m.begin = script.size() - text.size();
    if (script.substr(m.begin) == text && script[m.begin - 1] == '\n') return m;
  }
  return std::nullopt;
}

bool mark_program_lists(std::string_view script, std::vector<Segment>& segments,
                        bool mixed_integer) {
  // Listed in the order of the backward walk: in the script A_eq_rows comes first and b_ub last,
  // just before the matrix lines.
  static const char* const kTriplets[] = {"b_ub", "A_ub_data", "A_ub_cols", "A_ub_rows",
                                          "b_eq", "A_eq_data", "A_eq_cols", "A_eq_rows"};
  std::vector<Segment*> program;
  std::size_t k = segments.size();
  // Yields null once the segments run out, so each result is tested before use. The pointers stay
  // valid because the vector is never resized here.
  auto back = [&]() -> Segment* { return k > 0 ? &segments[--k] : nullptr; };
  auto text_of = [&](const Segment& seg) { return script.substr(seg.begin, seg.end - seg.begin); };

  Segment* seg = back();
  // An `integrality` list is accepted with either form, but only the linear form may lack it.
  if (seg && is_literal(*seg, "integrality")) {
    program.push_back(seg);
    seg = back();
  } else if (mixed_integer) {
    return false;
  }
  if (!seg || !is_literal(*seg, "bounds")) return false;
  program.push_back(seg);
  seg = back();
  // var_names: a literal line, or a list of texts left to Python after the matrix lines.
  const bool names_literal = seg && is_literal(*seg, "var_names");
  // When `var_names` has a segment of its own, the code before it must be the two matrix lines
  // alone; otherwise that same segment must also hold the names.
  if (names_literal) seg = back();
  if (!seg || seg->kind != LiteralPlan::Kind::Code) return false;
  std::string_view rest = text_of(*seg);
  if (!matrix_lines(rest) || !(names_literal ? rest.empty() : names_line(rest))) return false;
  for (const char* name : kTriplets) {
    seg = back();
    if (!seg || !is_literal(*seg, name)) return false;
    program.push_back(seg);
  }
  seg = back();
  if (!seg || seg->kind != LiteralPlan::Kind::Code || !objective_and_header(text_of(*seg)))
    return false;
  seg = back();
  if (!seg || !is_literal(*seg, "c")) return false;
  program.push_back(seg);
  // Marking waits until the whole walk has succeeded, so a refusal leaves no segment half marked.
  // `var_names` is checked but not marked.
  for (Segment* p : program) p->program_array = true;
  return true;
}

}  // namespace zelmar::platform::detail
