/*
 * Builds the messages for errors in a model and throws them as SemanticError with their position.
 * A message passes from fail_at through describe_at, which replaces unprintable characters and has
 * the text formatted together with the source. fail_undeclared chooses the wording for an unknown
 * name and looks for a similarly spelled known one through closest_word, which measures spelling
 * distance with slips. op_text gives the operators as they are written in a model, for use in such
 * messages.
 */
#include "platform/compiler/core/mod_errors.hpp"

#include <algorithm>

#include "shared_types/errors.hpp"
#include "shared_types/utf8.hpp"

namespace zelmar::platform::mod {

namespace {

// Messages cite texts of the model and the data, which may hold anything: bytes that are not
// UTF-8 and control characters show as '?', so the message stays one line of valid text.
std::string printable(std::string_view message) {
  std::string out;
  out.reserve(message.size());
  for (std::size_t i = 0; i < message.size();) {
    // The decoder moves i forward past what it read, which is why the loop header has no
    // increment.
    char32_t cp = utf8_decode_one(message, i);
    if (cp < 0x20 || cp == 0x7F || (cp >= 0xD800 && cp <= 0xDFFF)) cp = U'?';
    utf8_append(out, cp);
  }
  return out;
}

}  // namespace

// Only the message is cleaned; `what` and the source are passed on as they are.
std::string describe_at(std::string_view what, const SourceText& source, Pos pos,
                        const std::string& message) {
  return format_source_error(what, source, pos.line, pos.column, printable(message));
}

void fail_at(std::string_view what, const SourceText& source, Pos pos, const std::string& message) {
  throw SemanticError(describe_at(what, source, pos, message), pos.line, pos.column);
}

namespace {

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The length test also keeps b[i] within range in the loop below.
bool same_but_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (lower(a[i]) != lower(b[i])) return false;
  return true;
}

// Slips from `a` to `b` (letters missing, added, wrong, neighbours swapped), counted up to
// `limit` + 1.
std::size_t slips(std::string_view a, std::string_view b, std::size_t limit) {
  const std::size_t n = a.size(), m = b.size();
  // Each missing or added letter costs at least one slip, so a length difference above the limit
  // settles the answer without building the table.
  if ((n > m ? n - m : m - n) > limit) return limit + 1;
  // d[i][j] is the number of slips between the first i letters of a and the first j letters of b.
  // Row and column 0 stand for an empty word, where each letter counts as one slip.
  std::vector<std::vector<std::size_t>> d(n + 1, std::vector<std::size_t>(m + 1));
  for (std::size_t i = 0; i <= n; ++i) d[i][0] = i;
  for (std::size_t j = 0; j <= m; ++j) d[0][j] = j;
  for (std::size_t i = 1; i <= n; ++i)
    for (std::size_t j = 1; j <= m; ++j) {
      const std::size_t cost = lower(a[i - 1]) == lower(b[j - 1]) ? 0 : 1;
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost});
      // Two swapped neighbours cost one slip instead of two wrong letters, so 'dmeand' is one slip
      // from 'demand'.
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
        d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
    }
  return d[n][m];
}

}  // namespace

std::string_view closest_word(std::string_view word,
                              const std::vector<std::string_view>& candidates) {
  // A word that differs only in case wins at once, before the length rule below, so 'X' still
  // finds 'x'. The returned view points into the candidate's text, which must outlive it.
  for (std::string_view c : candidates)
    if (c != word && same_but_case(c, word)) return c;
  // Words of up to four letters may differ by one slip, longer ones by two.
  const std::size_t limit = word.size() <= 4 ? 1 : 2;
  // Words of one or two letters are too short to tell a slip from another word.
  if (word.size() < 3) return {};
  std::string_view best;
  // Starting one above the limit rejects candidates with too many slips, and the strict comparison
  // below keeps the first of equally close ones.
  std::size_t best_slips = limit + 1;
  for (std::string_view c : candidates) {
    if (c == word || c.size() < 3) continue;
    const std::size_t s = slips(word, c, limit);
    if (s < best_slips) {
      best = c;
      best_slips = s;
    }
  }
  return best;
}

void fail_undeclared(const SourceText& source, Pos pos, const std::string& name,
                     const ModSyntax& syntax, const std::vector<std::string_view>& loop_vars) {
  // If the name is declared somewhere in the model after all, the order of declarations is the
  // problem, so the message points to that line instead of suggesting another name.
  for (const Decl& d : syntax.decls)
    if (d.name == name)
      fail_at("Model error", source, pos,
              quoted(name) + " is used before its declaration (line " + std::to_string(d.pos.line) +
                  "): move that declaration above this line");
  // Loop variables come first, the last in the list ahead of the others, so they win ties in
  // closest_word. Tuple types are left out below because they are not values.
  std::vector<std::string_view> known(loop_vars.rbegin(), loop_vars.rend());
  for (const Decl& d : syntax.decls)
    if (d.kind != Decl::Kind::TupleType) known.push_back(d.name);
  std::string message = quoted(name) + " is not declared";
  if (name == "infinity" || name == "maxint" || name == "maxfloat")
    message +=
        ": leave out the bound it stands for (a variable without a bound on that side, "
        "such as 'dvar float+ x;', has none)";
  else if (std::string_view like = closest_word(name, known); !like.empty())
    message += "; did you mean " + quoted(like) + "?";
  fail_at("Model error", source, pos, message);
}

// Sub and Neg share '-', and Add and Plus share '+', so the text alone does not identify the
// operator. The returned pointers refer to string literals and stay valid.
const char* op_text(Op op) {
  switch (op) {
    case Op::Add:
      return "+";
    case Op::Sub:
      return "-";
    case Op::Mul:
      return "*";
    case Op::Div:
      return "/";
    case Op::IntDiv:
      return "div";
    case Op::Mod:
      return "mod";
    case Op::Eq:
      return "==";
    case Op::Ne:
      return "!=";
    case Op::Lt:
      return "<";
    case Op::Le:
      return "<=";
    case Op::Gt:
      return ">";
    case Op::Ge:
      return ">=";
    case Op::And:
      return "&&";
    case Op::Or:
      return "||";
    case Op::Implies:
      return "=>";
    case Op::Neg:
      return "-";
    case Op::Plus:
      return "+";
    case Op::Not:
      return "!";
    case Op::None:
      break;
  }
  return "?";
}

}  // namespace zelmar::platform::mod
