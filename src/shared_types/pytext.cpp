/*
 * Writes values as the text Python's repr() and str() give, and measures them as len() does. The
 * append forms do the work and the string-returning forms wrap them; py_repr_to recurses through
 * lists, tuples and dicts into one output buffer. Quoted strings and printable_text share one
 * escaping routine, which asks py_isprintable about characters outside ASCII. A per-thread list of
 * open containers stops the recursion when a container holds itself.
 */
#include "shared_types/pytext.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <iterator>
#include <vector>

#include "shared_types/errors.hpp"
#include "shared_types/utf8.hpp"

namespace zelmar {

std::size_t py_len(const Value& v) {
  if (v.is_sequence() || v.is_dict()) return v.size();
  if (v.is_str()) return utf8_length(v.as_str());
  throw TypeError(std::string("object of type '") + v.type_name() + "' has no len()");
}

namespace {

// Both ends are inclusive.
struct CpRange {
  char32_t lo, hi;
};
// Must be ascending and free of overlaps, because py_isprintable does a binary search and then
// tests a single range.
constexpr CpRange kNonPrintable[] = {
#include "shared_types/unicode_printable_table.inc"
};

}  // namespace

bool py_isprintable(char32_t cp) {
  const CpRange* end = std::end(kNonPrintable);
  // Finds the first range that starts after cp, so the one before it is the sole candidate. With
  // ranges 10 to 20 and 30 to 40, cp 25 lands on the second; the step back gives the first, whose
  // end 20 is below 25, so cp is printable.
  const CpRange* it = std::upper_bound(std::begin(kNonPrintable), end, cp,
                                       [](char32_t c, const CpRange& r) { return c < r.lo; });
  if (it == std::begin(kNonPrintable)) return true;
  --it;
  return !(cp >= it->lo && cp <= it->hi);
}

void py_int_repr_to(std::string& out, std::int64_t i) {
  // The longest 64-bit value, -9223372036854775808, takes 20 characters, so to_chars cannot run
  // out of room and its error code needs no check.
  char buf[24];
  auto res = std::to_chars(buf, buf + sizeof buf, i);
  out.append(buf, res.ptr);
}

namespace {

// The characters of `s` as repr writes them between its quotes: every character that is not
// printable as its escape, and with a `quote` (none: '\0') that quote and the backslash escaped.
void append_str_escapes(std::string& out, std::string_view s, char quote) {
  static const char hex[] = "0123456789abcdef";
  // Tested before each comparison with `quote`; otherwise a NUL byte would match the '\0' that
  // stands for no quote and be written after a backslash instead of as \x00.
  const bool quoted = quote != '\0';
  std::size_t i = 0;
  while (i < s.size()) {
    // A run of printable ASCII that needs no escape goes out in one piece.
    std::size_t run = i;
    while (run < s.size()) {
      unsigned char c = static_cast<unsigned char>(s[run]);
      if (c < 0x20 || c >= 0x7f ||
          (quoted && (c == static_cast<unsigned char>(quote) || c == '\\')))
        break;
      ++run;
    }
    if (run > i) {
      out.append(s.data() + i, run - i);
      i = run;
      if (i == s.size()) break;
    }
    unsigned char b = static_cast<unsigned char>(s[i]);
    if (b < 0x80) {
      ++i;
      char ch = static_cast<char>(b);
      if (quoted && (ch == quote || ch == '\\')) {
        out += '\\';
        out += ch;
      } else if (ch == '\t') {
        out += "\\t";
      } else if (ch == '\n') {
        out += "\\n";
      } else if (ch == '\r') {
        out += "\\r";
      } else if (b < 0x20 || b == 0x7f) {
        out += "\\x";
        out += hex[b >> 4];
        out += hex[b & 15];
      } else {
        out += ch;
      }
      continue;
    }
    std::size_t start = i;
    // Moves i past the character, so [start, i) is its original bytes, which are copied unchanged
    // when it is printable.
    char32_t cp = utf8_decode_one(s, i);
    if (py_isprintable(cp)) {
      out.append(s.substr(start, i - start));
    } else if (cp <= 0xff) {
      out += "\\x";
      out += hex[cp >> 4];
      out += hex[cp & 15];
    } else if (cp <= 0xffff) {
      out += "\\u";
      for (int sh = 12; sh >= 0; sh -= 4) out += hex[(cp >> sh) & 15];
    } else {
      out += "\\U";
      for (int sh = 28; sh >= 0; sh -= 4) out += hex[(cp >> sh) & 15];
    }
  }
}

}  // namespace

void py_str_repr_to(std::string& out, std::string_view s) {
  bool has_single = s.find('\'') != std::string_view::npos;
  bool has_double = s.find('"') != std::string_view::npos;
  // Double quotes are chosen only when they save escaping: it's becomes "it's", while a text with
  // both kinds keeps single quotes and has its single quotes escaped.
  char quote = (has_single && !has_double) ? '"' : '\'';
  out.reserve(out.size() + s.size() + 2);
  out += quote;
  append_str_escapes(out, s, quote);
  out += quote;
}

std::string printable_text(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  append_str_escapes(out, s, '\0');
  return out;
}

std::string py_str_repr(std::string_view s) {
  std::string out;
  py_str_repr_to(out, s);
  return out;
}

namespace {

// Containers whose repr is being written on this thread: a container met again inside itself is
// written "[...]", "(...)" or "{...}", as Python writes it.
thread_local std::vector<const void*> t_repr_open;

// Scope guard for one entry of t_repr_open. The destructor removes the entry on an early return or
// exception too, so a failed repr leaves no stale container behind. The search is linear in the
// nesting depth.
class ReprEnter {
 public:
  explicit ReprEnter(const Value& v) : id_(v.identity()) {
    for (const void* p : t_repr_open)
      if (p == id_) {
        again_ = true;
        return;
      }
    t_repr_open.push_back(id_);
  }
  ~ReprEnter() {
    // A guard that found its container already open pushed nothing; popping here would remove the
    // entry of an outer guard.
    if (!again_) t_repr_open.pop_back();
  }
  // A copy would pop the same entry a second time.
  ReprEnter(const ReprEnter&) = delete;
  ReprEnter& operator=(const ReprEnter&) = delete;
  bool again() const { return again_; }

 private:
  const void* id_;
  bool again_ = false;
};

}  // namespace

void py_repr_to(std::string& out, const Value& v) {
  // There is no default case, so a new Kind writes nothing until it gets a case here.
  switch (v.kind()) {
    case Kind::None:
      out += "None";
      return;
    case Kind::Bool:
      out += v.as_bool() ? "True" : "False";
      return;
    case Kind::Int:
      py_int_repr_to(out, v.as_int());
      return;
    case Kind::Float:
      py_float_repr_to(out, v.as_float());
      return;
    case Kind::Str:
      py_str_repr_to(out, v.as_str());
      return;
    case Kind::List: {
      // An empty list cannot contain itself, so it needs no guard.
      if (v.as_list().items.empty()) {
        out += "[]";
        return;
      }
      ReprEnter enter(v);
      if (enter.again()) {
        out += "[...]";
        return;
      }
      const auto& items = v.as_list().items;
      out.reserve(out.size() + items.size() * 4);
      out += '[';
      // Runs of floats (numeric data, the bulk case) are written through a local chunk, so that
      // the string is extended once per few thousand numbers rather than once per number.
      char chunk[8192];
      // used counts the chunk's bytes not yet in out, and done counts items including the current
      // one, which is not written yet.
      std::size_t used = 0, done = 0;
      const std::size_t start = out.size();
      bool first = true, sized = false;
      for (const auto& x : items) {
        ++done;
        if (x.is_float()) {
          // Room is kept for the separator and the longest float, so the chunk is flushed once
          // used exceeds 8192 - 34 = 8158.
          if (used + 2 + kFloatReprMax > sizeof chunk) {
            if (!sized) {
              // Size the string once from the first chunk's bytes per item, sparing a long
              // list a chain of regrowths (each a copy of everything written so far).
              sized = true;
              // With 8160 bytes for a count of 409 items, per_item is 19 + 1 = 20; 10000 items
              // still to come then reserve 220000 bytes more, a tenth above the estimate, plus 16.
              std::size_t per_item = (out.size() - start + used) / done + 1;
              out.reserve(out.size() + used + per_item * (items.size() - done) * 11 / 10 + 16);
            }
            out.append(chunk, used);
            used = 0;
          }
          if (!first) {
            chunk[used++] = ',';
            chunk[used++] = ' ';
          }
          used = static_cast<std::size_t>(py_float_repr_chars(chunk + used, x.as_float()) - chunk);
          first = false;
          continue;
        }
        // The recursive call writes straight to out, so the waiting floats must go first or the
        // items would change order.
        out.append(chunk, used);
        used = 0;
        if (!first) out += ", ";
        first = false;
        py_repr_to(out, x);
      }
      out.append(chunk, used);
      out += ']';
      return;
    }
    case Kind::Tuple: {
      const auto& items = v.as_tuple().items;
      if (items.empty()) {
        out += "()";
        return;
      }
      ReprEnter enter(v);
      if (enter.again()) {
        out += "(...)";
        return;
      }
      out += '(';
      for (std::size_t i = 0; i < items.size(); ++i) {
        if (i) out += ", ";
        py_repr_to(out, items[i]);
      }
      // A tuple of one needs its comma, (5,), since (5) is a plain number in Python.
      if (items.size() == 1) out += ',';
      out += ')';
      return;
    }
    case Kind::Dict: {
      ReprEnter enter(v);
      if (enter.again()) {
        out += "{...}";
        return;
      }
      out += '{';
      bool first = true;
      for (const auto& kv : v.as_dict()) {
        if (!first) out += ", ";
        first = false;
        py_repr_to(out, kv.first);
        out += ": ";
        py_repr_to(out, kv.second);
      }
      out += '}';
      return;
    }
  }
}

std::string py_repr(const Value& v) {
  std::string s;
  py_repr_to(s, v);
  return s;
}

// Just the outermost string loses its quotes. Strings inside a container go through py_repr_to and
// keep them, so a list of one a prints as ['a'].
void py_str_to(std::string& out, const Value& v) {
  if (v.is_str()) {
    out += v.as_str();
    return;
  }
  py_repr_to(out, v);
}

std::string py_str(const Value& v) {
  if (v.is_str()) return v.as_str();
  return py_repr(v);
}

}  // namespace zelmar
