// String literals as Python's parser reads them: prefixes, escape decoding with CPython's error
// texts, adjacent literals, and the syntax of f-strings (their replacement fields are checked as
// expressions; an f-string is never evaluated).
#include <cstdio>
#include <string>

#include "shared_types/literal_syntax.hpp"
#include "shared_types/utf8.hpp"

namespace zelmar::literal {

namespace {

// Turns a run of adjacent string tokens into one syntax-tree node, or throws ParseFail for the
// piece that is wrong. Prefix and quotes are stripped from each token; then str text is decoded,
// bytes escapes are checked, or an f-string body is walked by mutually recursive methods that
// share one cursor passed by reference. Text is kept for plain str pieces, while bytes and
// f-strings are checked without storing a value. Errors raised here travel as a bare message, and
// decode_strings adds the token index and line before they leave; failures in a replacement
// field's expression come as ParseFail already and pass that catch untouched.
struct Fail {
  std::string message;
};

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The text CPython hands its unicode-escape decoder: non-ASCII characters spelled as \UXXXXXXXX,
// a backslash in front of one (or at the end) spelled \u005c.
std::string escape_buffer(std::string_view s) {
  std::string buf;
  buf.reserve(s.size());
  std::size_t i = 0;
  char tmp[16];
  while (i < s.size()) {
    if (s[i] == '\\') {
      buf += s[i++];
      if (i >= s.size() || static_cast<unsigned char>(s[i]) >= 0x80) {
        buf += "u005c";
        // A trailing backslash does occur: in the f-string body `\{x}` the literal part before the
        // field is a lone backslash, which has to decode to itself.
        if (i >= s.size()) break;
      }
    }
    if (static_cast<unsigned char>(s[i]) >= 0x80) {
      char32_t cp = utf8_decode_one(s, i);
      std::snprintf(tmp, sizeof tmp, "\\U%08x", static_cast<unsigned>(cp));
      buf += tmp;
    } else {
      buf += s[i++];
    }
  }
  return buf;
}

// `end` is exclusive and printed as end - 1: for the body `\x4`, start is 0 and end is 3, which
// gives "position 0-2". Positions count bytes of the escape_buffer text, where a non-ASCII
// character takes ten, and not bytes of the source.
[[noreturn]] void codec_error(std::string_view buf, std::size_t start, std::size_t end,
                              const char* reason) {
  char msg[160];
  if (end - start > 1)
    std::snprintf(
        msg, sizeof msg,
        "(unicode error) 'unicodeescape' codec can't decode bytes in position %zu-%zu: %s", start,
        end - 1, reason);
  else
    std::snprintf(
        msg, sizeof msg,
        "(unicode error) 'unicodeescape' codec can't decode byte 0x%02x in position %zu: %s",
        static_cast<unsigned char>(buf[start]), start, reason);
  throw Fail{msg};
}

// Decodes a str literal's body with escapes. A well-formed \N{name} escape cannot be looked up
// here (no character-name table); it sets `named_escape` and decodes as nothing.
std::string decode_unicode_escapes(std::string_view body, bool& named_escape) {
  // From here on the text is pure ASCII, so each byte copied below is a whole character; non-ASCII
  // text comes back through the \U case.
  std::string buf = escape_buffer(body);
  std::string out;
  out.reserve(buf.size());
  const std::size_t n = buf.size();
  std::size_t i = 0;
  while (i < n) {
    char c = buf[i++];
    if (c != '\\') {
      out += c;
      continue;
    }
    std::size_t start = i - 1;
    if (i >= n) codec_error(buf, start, i, "\\ at end of string");
    c = buf[i++];
    switch (c) {
      // A backslash at the end of a line joins it to the next one, so neither character reaches
      // the output.
      case '\n':
        continue;
      case '\\':
        out += '\\';
        continue;
      case '\'':
        out += '\'';
        continue;
      case '"':
        out += '"';
        continue;
      case 'b':
        out += '\b';
        continue;
      case 'f':
        out += '\f';
        continue;
      case 't':
        out += '\t';
        continue;
      case 'n':
        out += '\n';
        continue;
      case 'r':
        out += '\r';
        continue;
      case 'v':
        out += '\v';
        continue;
      case 'a':
        out += '\a';
        continue;
      case '0':
      case '1':
      case '2':
      case '3':
      case '4':
      case '5':
      case '6':
      case '7': {
        // Takes at most three octal digits: `\101` goes 1, 8, 65 and yields 'A', while a fourth
        // digit is ordinary text. The largest, `\777`, is 511 and is written as a code point, not
        // cut to a byte.
        char32_t ch = static_cast<char32_t>(c - '0');
        for (int k = 0; k < 2 && i < n && buf[i] >= '0' && buf[i] <= '7'; ++k)
          ch = (ch << 3) + static_cast<char32_t>(buf[i++] - '0');
        utf8_append(out, ch);
        continue;
      }
      case 'x':
      case 'u':
      case 'U': {
        int count = c == 'x' ? 2 : (c == 'u' ? 4 : 8);
        const char* reason =
            c == 'x' ? "truncated \\xXX escape"
                     : (c == 'u' ? "truncated \\uXXXX escape" : "truncated \\UXXXXXXXX escape");
        char32_t ch = 0;
        // On a bad digit `i` still points at it, so the reported range stops just before it:
        // `\x4g` is reported as 0-2.
        for (; count; ++i, --count) {
          if (i >= n) codec_error(buf, start, i, reason);
          int d = hex_digit(buf[i]);
          if (d < 0) codec_error(buf, start, i, reason);
          ch = (ch << 4) + static_cast<char32_t>(d);
        }
        // Eight hex digits fill char32_t exactly, so the shifts cannot overflow before this range
        // test.
        if (ch > 0x10FFFF) codec_error(buf, start, i, "illegal Unicode character");
        utf8_append(out, ch);
        continue;
      }
      case 'N': {
        const char* reason = "malformed \\N character escape";
        if (i >= n) codec_error(buf, start, i, reason);
        if (buf[i] == '{') {
          // `name` marks the first character after the brace; comparing it with the position of
          // '}' tells `\N{}` from an escape that has a name.
          std::size_t name = ++i;
          while (i < n && buf[i] != '}') ++i;
          if (i >= n) codec_error(buf, start, i, reason);
          if (i > name) {
            ++i;
            // Set but not cleared here, so across adjacent literals the flag tells whether at
            // least one of them held such an escape.
            named_escape = true;
            continue;
          }
        }
        // Reached by \N without a brace and by the empty `\N{}`. codec_error does not return, so
        // the case cannot run on into default.
        codec_error(buf, start, i, reason);
      }
      default:
        // An unknown escape keeps its backslash: `\d` stays two characters.
        out += '\\';
        out += c;
        continue;
    }
  }
  return out;
}

// Checks a bytes literal's escapes (the value itself has no counterpart here).
void check_bytes_escapes(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    if (s[i++] != '\\') continue;
    if (i >= s.size()) throw Fail{"(value error) Trailing \\ in string"};
    // The escaped character is consumed whatever it is; otherwise the second backslash of `\\x`
    // would be read as the start of an \x escape.
    char c = s[i++];
    if (c == 'x') {
      if (i + 1 < s.size() && hex_digit(s[i]) >= 0 && hex_digit(s[i + 1]) >= 0) {
        i += 2;
        continue;
      }
      // `i` is now just past the 'x', so i - 2 is the index of the backslash within the body.
      throw Fail{"(value error) invalid \\x escape at position " + std::to_string(i - 2)};
    }
    if (c >= '0' && c <= '7') {
      for (int k = 0; k < 2 && i < s.size() && s[i] >= '0' && s[i] <= '7'; ++k) ++i;
    }
  }
}

// One string token taken apart. `body` is a view into the token's text, without prefix and quotes
// and with its escapes still undecoded.
struct Literal {
  bool bytes = false, raw = false, fmt = false;
  std::string_view body;
};

// Needs a complete String token: the prefix loop has no bounds check and relies on finding a
// quote. A 'u' prefix sets no flag, since it changes nothing in how the body is read.
Literal split_literal(std::string_view text) {
  Literal lit;
  std::size_t i = 0;
  while (text[i] != '\'' && text[i] != '"') {
    char c = text[i++];
    if (c == 'b' || c == 'B')
      lit.bytes = true;
    else if (c == 'r' || c == 'R')
      lit.raw = true;
    else if (c == 'f' || c == 'F')
      lit.fmt = true;
  }
  // Six characters are the least a triple-quoted literal can have. The size test comes first so
  // that `''` is taken as an empty literal with single quotes, without reading past its end.
  std::size_t q =
      (text.size() - i >= 6 && text[i + 1] == text[i] && text[i + 2] == text[i]) ? 3 : 1;
  lit.body = text.substr(i + q, text.size() - i - 2 * q);
  return lit;
}

// f-string syntax: literal parts, {{ }}, replacement fields with conversions and format specs.
class FString {
 public:
  FString(std::string_view s, bool raw, std::size_t token, int line)
      : s_(s), raw_(raw), token_(token), line_(line) {}

  // No test for leftovers is needed: at level 0 a lone '}' fails in literal(), so parts() returns
  // only at the end of the body.
  void check() {
    std::size_t i = 0;
    parts(i, 0);
  }

 private:
  [[noreturn]] void fail(const std::string& msg) const { throw Fail{msg}; }

  // Runs the decoder just for the errors it throws; text and `named` are dropped because an
  // f-string's value is not kept. Positions in its messages count from the start of this part, not
  // of the whole body.
  void decode_literal(std::size_t from, std::size_t to) const {
    if (raw_ || from == to) return;
    bool named = false;
    decode_unicode_escapes(s_.substr(from, to - from), named);
  }

  // 1: stopped after a doubled brace (keep scanning); 0: at the end, a '{' or a '}'.
  int literal(std::size_t& i, int lvl) const {
    const std::size_t end = s_.size();
    std::size_t s = i, start = i;
    while (s < end) {
      char ch = s_[s++];
      // A backslash does not escape a brace: after `\{` the character in `ch` is '{', and it falls
      // through to the brace test below like an unescaped one.
      if (!raw_ && ch == '\\' && s < end) {
        ch = s_[s++];
        if (ch == 'N') {
          // Skips a whole \N{name} so that its braces are not taken for a field. A malformed one
          // may be skipped loosely here, since decode_literal then rejects it.
          if (s < end && s_[s++] == '{') {
            while (s < end && s_[s++] != '}') {
            }
            continue;
          }
          continue;
        }
      }
      if (ch == '{' || ch == '}') {
        // Doubling counts only in the body itself. Inside a format spec the first '}' closes the
        // field, so `}}` there closes two levels.
        if (lvl == 0) {
          if (s < end && s_[s] == ch) {
            // The first brace goes into the decoded part and the second is skipped: for `a{{b`
            // this decodes "a{" and resumes at 'b'.
            decode_literal(start, s);
            i = s + 1;
            return 1;
          }
          if (ch == '}') fail("f-string: single '}' is not allowed");
        }
        // Leaves the brace unread, as parts() and field() decide what to do by looking at it.
        --s;
        break;
      }
    }
    decode_literal(start, s);
    i = s;
    return 0;
  }

  // Alternates literal text and fields until the end or a '}', which stays unread for the
  // enclosing field() to consume. `lvl` is 0 for the body and grows by one for each format spec
  // entered.
  void parts(std::size_t& i, int lvl) const {
    const std::size_t end = s_.size();
    for (;;) {
      if (literal(i, lvl) == 1) continue;
      if (i >= end || s_[i] == '}') break;
      field(i, lvl);
    }
    if (lvl != 0 && (i >= end || s_[i] != '}')) fail("f-string: expecting '}'");
  }

  // Expects `i` on the '{' and leaves it just past the matching '}'. The order is fixed:
  // expression, optional '=', optional conversion, optional format spec.
  void field(std::size_t& i, int lvl) const {
    const std::size_t end = s_.size();
    // `{a:{b}}` reaches level 1 and passes; in `{a:{b:{c}}}` the field around c is at level 2 and
    // fails.
    if (lvl >= 2) fail("f-string: expressions nested too deeply");
    ++i;
    std::size_t expr_start = i;
    char quote = 0;
    int string_type = 0;
    std::string parens;
    for (; i < end; ++i) {
      char ch = s_[i];
      // Tested before the quote state, so a backslash inside a nested string is refused too.
      if (ch == '\\') fail("f-string expression part cannot include a backslash");
      if (quote) {
        if (ch == quote) {
          if (string_type == 3) {
            if (i + 2 < end && s_[i + 1] == ch && s_[i + 2] == ch) {
              i += 2;
              string_type = 0;
              quote = 0;
            }
          } else {
            string_type = 0;
            quote = 0;
          }
        }
        continue;
      }
      if (ch == '\'' || ch == '"') {
        // The end tests matter: with fewer than three quotes the string is taken as single-quoted,
        // and in `''` the next quote then closes it.
        if (i + 2 < end && s_[i + 1] == ch && s_[i + 2] == ch) {
          string_type = 3;
          i += 2;
        } else {
          string_type = 1;
        }
        quote = ch;
      } else if (ch == '[' || ch == '{' || ch == '(') {
        if (parens.size() >= 200) fail("f-string: too many nested parenthesis");
        parens += ch;
      } else if (ch == '#') {
        fail("f-string expression part cannot include '#'");
      } else if (parens.empty() &&
                 (ch == '!' || ch == ':' || ch == '}' || ch == '=' || ch == '>' || ch == '<')) {
        // Comparison operators are stepped over as pairs so that `{x!=1}` does not end at '!'.
        // ":=" is not among them, so `{x:=5}` is x with the format spec "=5".
        if (i + 1 < end) {
          char next = s_[i + 1];
          if ((ch == '!' && next == '=') || (ch == '=' && next == '=') ||
              (ch == '<' && next == '=') || (ch == '>' && next == '=')) {
            ++i;
            continue;
          }
        }
        if (ch == '>' || ch == '<') continue;
        break;
      } else if (ch == ']' || ch == '}' || ch == ')') {
        // Only ']' and ')' can get here with nothing open, because an unbracketed '}' has already
        // ended the expression.
        if (parens.empty()) fail(std::string("f-string: unmatched '") + ch + "'");
        char open = parens.back();
        parens.pop_back();
        if (!((open == '(' && ch == ')') || (open == '[' && ch == ']') ||
              (open == '{' && ch == '}')))
          fail(std::string("f-string: closing parenthesis '") + ch +
               "' does not match opening parenthesis '" + open + "'");
      }
    }
    std::size_t expr_end = i;
    if (quote) fail("f-string: unterminated string");
    if (!parens.empty()) fail(std::string("f-string: unmatched '") + parens.back() + "'");
    if (i >= end) fail("f-string: expecting '}'");
    std::string_view expr = s_.substr(expr_start, expr_end - expr_start);
    // Has to come before the expression check, which wraps the text in parentheses: blank text
    // would become `()`, a valid empty tuple.
    if (expr.find_first_not_of(" \t\n\f") == std::string_view::npos) {
      char at = s_[expr_end];
      if (at == '!' || at == ':' || at == '=')
        fail(std::string("f-string: expression required before '") + at + "'");
      fail("f-string: empty expression not allowed");
    }
    check_fstring_expression(expr, token_, line_);
    if (s_[i] == '=') {
      ++i;
      while (i < end && (s_[i] == ' ' || (s_[i] >= '\t' && s_[i] <= '\r'))) ++i;
      // The conversion test below reads s_[i] without a bounds check, so the end must be ruled out
      // here.
      if (i >= end) fail("f-string: expecting '}'");
    }
    if (s_[i] == '!') {
      ++i;
      if (i >= end) fail("f-string: expecting '}'");
      char conv = s_[i++];
      if (!(conv == 's' || conv == 'r' || conv == 'a'))
        fail("f-string: invalid conversion character: expected 's', 'r', or 'a'");
    }
    if (i < end && s_[i] == ':') {
      ++i;
      if (i >= end) fail("f-string: expecting '}'");
      // The spec is itself literal text with fields, as in `{x:{width}}`. On return `i` is on the
      // '}' that closes this field.
      parts(i, lvl + 1);
    }
    if (i >= end || s_[i] != '}') fail("f-string: expecting '}'");
    ++i;
  }

  std::string_view s_;
  bool raw_;
  std::size_t token_;
  int line_;
};

}  // namespace

// Covers tokens first to last, both inclusive, so first <= last is required. Each piece is checked
// in source order, and the first failure ends the run.
void decode_strings(const TokenStream& ts, std::size_t first, std::size_t last, Node& node) {
  node.kind = NodeKind::Constant;
  node.cls = "Constant";
  node.ckind = ConstKind::Str;
  node.line = ts.tokens[first].line;
  bool bytes_mode = false, joined = false, named_escape = false;
  for (std::size_t k = first; k <= last; ++k) {
    const Token& t = ts.tokens[k];
    Literal lit = split_literal(t.text);
    try {
      if (!lit.fmt) {
        // Without a backslash there is nothing to decode, so the text is handled as if it were
        // raw.
        bool raw = lit.raw || lit.body.find('\\') == std::string_view::npos;
        if (lit.bytes) {
          // Runs for raw bytes as well, since the ASCII rule does not depend on escapes.
          for (char c : lit.body)
            if (static_cast<unsigned char>(c) >= 0x80)
              throw Fail{"bytes can only contain ASCII literal characters"};
          if (!raw) check_bytes_escapes(lit.body);
        } else if (raw) {
          node.str.append(lit.body);
        } else {
          node.str += decode_unicode_escapes(lit.body, named_escape);
        }
      }
      // Placed after the piece's own decoding, so a bad escape is reported ahead of a mix of
      // kinds, but ahead of the f-string check. An f-string counts as nonbytes.
      if (k != first && bytes_mode != lit.bytes)
        throw Fail{"cannot mix bytes and nonbytes literals"};
      bytes_mode = lit.bytes;
      if (lit.fmt) {
        joined = true;
        FString(lit.body, lit.raw, k, t.line).check();
      }
    } catch (const Fail& f) {
      // `k` is the failing piece, not the first of the run, and `true` marks the message as a
      // precise one.
      throw ParseFail{f.message, k, t.line, true};
    }
  }
  // One f-string makes the whole run a JoinedStr. Text of plain neighbours may already be in
  // node.str, so `kind` decides whether that text means anything.
  if (joined) {
    node.kind = NodeKind::Other;
    node.cls = "JoinedStr";
  } else if (bytes_mode) {
    node.ckind = ConstKind::Bytes;
  } else if (named_escape) {
    // The node stays a str constant, but the named character is absent from its text; this note is
    // what tells the caller so.
    node.unsupported = "\\N{...} escapes are not supported (no character-name table)";
  }
}

}  // namespace zelmar::literal
