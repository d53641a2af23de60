/*
 * Cuts a Python script into ordered segments: list and dict assignments encoded as data, the code
 * between them as byte ranges, and a recognised solver block at the end. One pass tracks strings,
 * brackets and backslash continuations and offers lines that can start a top-level statement to a
 * single encoder, whose buffers collect the accepted values. Segment specs point into those
 * buffers by offset or index, so the plan carries both along. A script the pass cannot follow, or
 * one without literal lines, yields an empty plan.
 */
#include "platform/solve_runner/literal_fast_path.hpp"

#include <optional>

#include "platform/solve_runner/literal_encoding.hpp"
#include "platform/solve_runner/solver_block_match.hpp"

namespace zelmar::platform::detail {

namespace {

bool ident_start(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}
bool digit(unsigned char c) { return c >= '0' && c <= '9'; }
// A byte that would continue a Python identifier (non-ASCII bytes may start a letter).
bool ident_char(unsigned char c) { return ident_start(c) || digit(c) || c >= 0x80; }

// Whether `word` occurs in `s` as a whole identifier.
bool has_word(std::string_view s, std::string_view word) {
  std::size_t pos = s.find(word);
  while (pos != std::string_view::npos) {
    bool left = pos == 0 || !ident_char(static_cast<unsigned char>(s[pos - 1]));
    std::size_t after = pos + word.size();
    bool right = after >= s.size() || !ident_char(static_cast<unsigned char>(s[after]));
    if (left && right) return true;
    // Retries one byte further on after a partial hit: in "globals global" the match at 0 fails on
    // the "s", the one at 8 counts. Strings and comments are searched too.
    pos = s.find(word, pos + 1);
  }
  return false;
}

// A coding declaration can only stand on line 1 or 2; any mention of "coding" there disables
// the fast path (the segments are decoded as UTF-8).
bool mentions_coding_early(std::string_view s) {
  std::size_t first = s.find('\n');
  // With fewer than two line feeds `second` is npos and the whole text is the head.
  std::size_t second = first == std::string_view::npos ? first : s.find('\n', first + 1);
  std::string_view head = s.substr(0, second == std::string_view::npos ? s.size() : second);
  return head.find("coding") != std::string_view::npos;
}

// Whether every line of `s` is blank or a comment: such code does nothing.
bool only_comments(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
    if (i < s.size() && s[i] != '\n' && s[i] != '#') return false;
    std::size_t end = s.find('\n', i);
    if (end == std::string_view::npos) return true;
    i = end + 1;
  }
  return true;
}

}  // namespace

LiteralPlan plan_literal_bindings(std::string_view script) {
  LiteralPlan plan;
  if (script.find('\r') != std::string_view::npos || script.find('\0') != std::string_view::npos ||
      script.substr(0, 3) == "\xEF\xBB\xBF" || mentions_coding_early(script) ||
      has_word(script, "global")) {
    return {};
  }
  // The generated solver block is planned as a whole; the literal lines are looked for before it.
  const std::optional<SolverBlockMatch> block = match_solver_block(script);
  // A prefix of the script, so offsets into `s` are also offsets into `script`.
  const std::string_view s = block ? script.substr(0, block->begin) : script;
  const std::size_t n = s.size();
  LiteralEncoder encoder;

  // Tokenizer state, enough to know whether a line starts a new top-level statement.
  int depth = 0;
  char quote = 0;          // open string's quote character, 0 outside strings
  bool triple = false;     // the open string is triple-quoted
  bool continued = false;  // the previous line ended in a backslash
  bool line_start = true;
  std::size_t line = 1;
  std::size_t chunk_begin = 0;
  std::size_t chunk_line = 1;

  // Chunks that do nothing are dropped; the kept ones carry their own first line, so numbering
  // survives the gaps.
  auto close_chunk = [&](std::size_t end) {
    if (end > chunk_begin && !only_comments(s.substr(chunk_begin, end - chunk_begin))) {
      LiteralPlan::Segment seg;
      seg.begin = chunk_begin;
      seg.end = end;
      seg.first_line = chunk_line;
      plan.segments.push_back(seg);
    }
  };

  std::size_t i = 0;
  while (i < n) {
    if (line_start) {
      line_start = false;
      if (quote == 0 && depth == 0 && !continued) {
        LiteralPlan::Segment seg;
        std::size_t next = 0;
        if (encoder.read_line(s, i, seg.name, next, seg.spec)) {
          // The pending code must be pushed before the literal, since segments stand in script
          // order.
          close_chunk(i);
          seg.kind = LiteralPlan::Kind::Literal;
          plan.segments.push_back(std::move(seg));
          ++plan.literal_count;
          i = next;
          ++line;
          chunk_begin = i;
          chunk_line = line;
          line_start = true;
          continue;
        }
      }
      // Cleared only after the check above, so a backslash shields just the line that follows it.
      continued = false;
    }
    char c = s[i];
    if (quote != 0) {
      if (c == '\\') {
        if (i + 1 < n && s[i + 1] == '\n') {
          ++line;
          line_start = true;
        }
        // Skipping both characters keeps an escaped quote from closing the string; this holds for
        // raw strings too.
        i += 2;
        continue;
      }
      if (c == '\n') {
        if (!triple) return {};  // unterminated string: let Python report it
        ++line;
        line_start = true;
        ++i;
        continue;
      }
      if (c == quote) {
        if (!triple) {
          quote = 0;
          ++i;
          continue;
        }
        if (i + 2 < n && s[i + 1] == quote && s[i + 2] == quote) {
          quote = 0;
          i += 3;
          continue;
        }
      }
      ++i;
      continue;
    }
    switch (c) {
      case '#':
        while (i < n && s[i] != '\n') ++i;
        // Stops on the line feed, which the switch then counts.
        continue;
      case '\\':
        if (i + 1 < n && s[i + 1] == '\n') {
          continued = true;
          ++line;
          line_start = true;
          i += 2;
          continue;
        }
        break;
      case '\n':
        ++line;
        line_start = true;
        break;
      case '\'':
      case '"':
        quote = c;
        // An empty string '' is not triple: it opens here and its second quote closes it on the
        // next turn.
        triple = i + 2 < n && s[i + 1] == c && s[i + 2] == c;
        i += triple ? 3 : 1;
        continue;
      case '(':
      case '[':
      case '{':
        ++depth;
        break;
      case ')':
      case ']':
      case '}':
        if (--depth < 0) return {};
        break;
      default:
        break;
    }
    ++i;
  }
  // A matched solver block alone is not enough: without a literal line the plan stays empty.
  if (quote != 0 || depth != 0 || continued || plan.literal_count == 0) return {};
  close_chunk(n);
  if (block) {
    LiteralPlan::Segment seg;
    seg.begin = block->begin;
    seg.end = script.size();
    seg.first_line = line;
    // Runs while `segments` holds only what precedes the block. If it returns false, the block
    // keeps the default kind, as the chunks from `close_chunk` do.
    if (mark_program_lists(script, plan.segments, block->mixed_integer)) {
      seg.kind = LiteralPlan::Kind::SolverBlock;
      seg.loop_line = block->loop_line;
    }
    plan.segments.push_back(seg);
  }
  plan.literals_json = encoder.json_array();
  plan.binary = std::move(encoder.binary());
  return plan;
}

std::string plan_segments_json(const LiteralPlan& plan) {
  std::string out = "[";
  bool first = true;
  for (const auto& seg : plan.segments) {
    if (!first) out += ',';
    first = false;
    switch (seg.kind) {
      case LiteralPlan::Kind::Literal:
        // The name needs no escaping, as the encoder accepts only ASCII letters, digits and
        // underscores; the spec is already JSON.
        out += "[\"l\",\"" + seg.name + "\"," + seg.spec + "," +
               (seg.program_array ? "true" : "false") + "]";
        break;
      case LiteralPlan::Kind::Code:
        out += "[\"c\"," + std::to_string(seg.begin) + "," + std::to_string(seg.end) + "," +
               std::to_string(seg.first_line) + "]";
        break;
      case LiteralPlan::Kind::SolverBlock:
        out += "[\"t\"," + std::to_string(seg.begin) + "," + std::to_string(seg.end) + "," +
               std::to_string(seg.first_line) + "," + std::to_string(seg.loop_line) + "]";
        break;
    }
  }
  out += ']';
  return out;
}

}  // namespace zelmar::platform::detail
