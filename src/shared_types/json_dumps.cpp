// json.dumps as CPython writes it.
#include <cmath>
#include <string>
#include <unordered_set>
#include <vector>

#include "shared_types/errors.hpp"
#include "shared_types/json.hpp"
#include "shared_types/py_sort.hpp"
#include "shared_types/pytext.hpp"
#include "shared_types/utf8.hpp"

namespace zelmar {

namespace {

constexpr char kHex[] = "0123456789abcdef";

void append_u_escape(std::string& out, char32_t unit) {
  out += "\\u";
  for (int sh = 12; sh >= 0; sh -= 4) out += kHex[(unit >> sh) & 15];
}

// json's encode_basestring(_ascii): short escapes for the usual controls, \u00XX for the other
// controls and, with ensure_ascii, \uXXXX (surrogate pairs beyond the BMP) for every non-ASCII
// character and DEL.
void write_string(std::string& out, std::string_view s, bool ensure_ascii) {
  out += '"';
  std::size_t i = 0;
  while (i < s.size()) {
    unsigned char b = static_cast<unsigned char>(s[i]);
    if (b >= 0x80) {
      if (!ensure_ascii) {
        std::size_t start = i;
        utf8_decode_one(s, i);
        out.append(s.substr(start, i - start));
        continue;
      }
      char32_t cp = utf8_decode_one(s, i);
      if (cp >= 0x10000) {
        char32_t v = cp - 0x10000;
        append_u_escape(out, 0xD800 | (v >> 10));
        append_u_escape(out, 0xDC00 | (v & 0x3FF));
      } else {
        append_u_escape(out, cp);
      }
      continue;
    }
    ++i;
    switch (b) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\f':
        out += "\\f";
        break;
      default:
        if (b < 0x20 || (b == 0x7f && ensure_ascii))
          append_u_escape(out, b);
        else
          out += static_cast<char>(b);
    }
  }
  out += '"';
}

void write_float(std::string& out, double d) {
  if (std::isnan(d))
    out += "NaN";
  else if (std::isinf(d))
    out += d > 0 ? "Infinity" : "-Infinity";
  else
    py_float_repr_to(out, d);
}

// Deeper documents than this are refused, with the RecursionError Python gives near its own
// recursion limit of 1000 (so nothing Python can read or write is refused).
constexpr int kMaxDepth = 1000;

class Writer {
 public:
  Writer(std::string& out, const JsonDumpOptions& o) : out_(out), o_(o) {
    if (o_.indent >= 0) {
      item_sep_ = ",";
    } else {
      item_sep_ = ", ";
    }
  }

  void write(const Value& v, int level) {
    switch (v.kind()) {
      case Kind::None:
        out_ += "null";
        return;
      case Kind::Bool:
        out_ += v.as_bool() ? "true" : "false";
        return;
      case Kind::Int:
        py_int_repr_to(out_, v.as_int());
        return;
      case Kind::Float:
        write_float(out_, v.as_float());
        return;
      case Kind::Str:
        write_string(out_, v.as_str(), o_.ensure_ascii);
        return;
      case Kind::List:
      case Kind::Tuple:
        write_array(v, level);
        return;
      case Kind::Dict:
        write_object(v, level);
        return;
    }
  }

 private:
  void newline(int level) {
    if (o_.indent < 0) return;
    out_ += '\n';
    out_.append(static_cast<std::size_t>(o_.indent) * static_cast<std::size_t>(level), ' ');
  }

  // Containers being written, to refuse a container that holds itself.
  void enter(const Value& v) {
    if (open_.size() >= static_cast<std::size_t>(kMaxDepth))
      throw RecursionError("maximum recursion depth exceeded while encoding a JSON object");
    if (!open_.insert(v.identity()).second) throw ValueError("Circular reference detected");
  }
  void leave(const Value& v) { open_.erase(v.identity()); }

  void write_array(const Value& v, int level) {
    const auto& items = v.items();
    if (items.empty()) {
      out_ += "[]";
      return;
    }
    enter(v);
    out_ += '[';
    newline(level + 1);
    for (std::size_t i = 0; i < items.size(); ++i) {
      if (i) {
        out_ += item_sep_;
        newline(level + 1);
      }
      write(items[i], level + 1);
    }
    newline(level);
    out_ += ']';
    leave(v);
  }

  void write_key(const Value& k) {
    switch (k.kind()) {
      case Kind::Str:
        write_string(out_, k.as_str(), o_.ensure_ascii);
        return;
      case Kind::Float: {
        std::string t;
        write_float(t, k.as_float());
        write_string(out_, t, o_.ensure_ascii);
        return;
      }
      case Kind::Bool:
        out_ += k.as_bool() ? "\"true\"" : "\"false\"";
        return;
      case Kind::None:
        out_ += "\"null\"";
        return;
      case Kind::Int:
        out_ += '"';
        py_int_repr_to(out_, k.as_int());
        out_ += '"';
        return;
      default:
        throw TypeError(std::string("keys must be str, int, float, bool or None, not ") +
                        k.type_name());
    }
  }

  void write_object(const Value& v, int level) {
    const Dict& d = v.as_dict();
    if (d.empty()) {
      out_ += "{}";
      return;
    }
    enter(v);
    std::vector<const Dict::value_type*> entries;
    entries.reserve(d.size());
    for (const auto& kv : d) entries.push_back(&kv);
    if (o_.sort_keys) {
      // sorted(d.items()): keys are distinct, so the pairs order by their keys.
      py_timsort(entries, [](const Dict::value_type* a, const Dict::value_type* b) {
        return !(a->first == b->first) && py_lt(a->first, b->first);
      });
    }
    out_ += '{';
    newline(level + 1);
    bool first = true;
    for (const auto* kv : entries) {
      if (!first) {
        out_ += item_sep_;
        newline(level + 1);
      }
      first = false;
      write_key(kv->first);
      out_ += ": ";
      write(kv->second, level + 1);
    }
    newline(level);
    out_ += '}';
    leave(v);
  }

  std::string& out_;
  const JsonDumpOptions& o_;
  const char* item_sep_;
  std::unordered_set<const void*> open_;
};

}  // namespace

std::string py_json_dumps(const Value& v, const JsonDumpOptions& options) {
  std::string out;
  Writer(out, options).write(v, 0);
  return out;
}

std::string py_json_dumps(const Value& v) {
  JsonDumpOptions o;
  o.indent = 2;
  o.sort_keys = true;
  return py_json_dumps(v, o);
}

}  // namespace zelmar
