// json.dumps as CPython writes it.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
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
    // The printable ASCII characters but the quote and the backslash stand for themselves: a run
    // of them is copied at once.
    std::size_t plain = i;
    while (plain < s.size()) {
      const unsigned char c = static_cast<unsigned char>(s[plain]);
      if (c < 0x20 || c >= 0x7f || c == '"' || c == '\\') break;
      ++plain;
    }
    if (plain > i) {
      out.append(s.data() + i, plain - i);
      i = plain;
      continue;
    }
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

void sort_by_bytes(std::vector<const Dict::value_type*>& entries) {
  std::vector<std::string_view> keys;
  keys.reserve(entries.size());
  for (const auto* kv : entries) keys.emplace_back(*kv->first.if_str());
  const std::vector<std::uint32_t> order = byte_order(keys);
  std::vector<const Dict::value_type*> sorted(entries.size());
  for (std::size_t k = 0; k < order.size(); ++k) sorted[k] = entries[order[k]];
  entries = std::move(sorted);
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
      // sorted(d.items()): keys are distinct, so the pairs order by their keys. Distinct strings
      // have one order (their UTF-8 bytes', which is their code points'), whatever the sort: a
      // solution of millions of names is sorted by their bytes alone.
      const bool all_str =
          std::all_of(entries.begin(), entries.end(),
                      [](const Dict::value_type* kv) { return kv->first.if_str(); });
      if (all_str) {
        sort_by_bytes(entries);
      } else {
        py_timsort(entries, [](const Dict::value_type* a, const Dict::value_type* b) {
          return !(a->first == b->first) && py_lt(a->first, b->first);
        });
      }
    }
    if (entries.size() > 4096) {
      // A big mapping (a solution of millions of columns) would have the text grow and move many
      // times: room for about what it takes (its keys, the layout, a number of 24 characters) is
      // asked for once. Unused room is never touched.
      std::size_t room = 0;
      for (const auto* kv : entries)
        if (const std::string* key = kv->first.if_str()) room += key->size();
      const std::size_t per_entry =
          32 + (o_.indent > 0 ? static_cast<std::size_t>(o_.indent) * (level + 1U) : 0);
      out_.reserve(out_.size() + room + entries.size() * per_entry);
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

// Keys such as a solution's column names share long heads, which a comparison of whole strings
// reads again and again through a pointer each: the keys are sorted by 8 of their bytes at a time
// (held beside their positions), each run that agrees on those by the next 8.
std::vector<std::uint32_t> byte_order(const std::vector<std::string_view>& keys) {
  constexpr std::size_t kRadixRun = 1 << 16;
  struct Item {
    std::uint64_t chunk;
    // How many of the key's bytes are left from the chunk on, 9 for more than 8.
    std::uint32_t left;
    std::uint32_t at;
  };
  if (keys.size() >= 0xFFFFFFFFULL) throw std::length_error("too many keys to order");
  std::vector<Item> items(keys.size());
  for (std::size_t k = 0; k < items.size(); ++k) items[k].at = static_cast<std::uint32_t>(k);
  auto by_key = [](const Item& a, const Item& b) {
    return a.chunk != b.chunk ? a.chunk < b.chunk : a.left < b.left;
  };
  std::vector<Item> spare;
  // A long run is ordered by counting, 16 bits of the key a pass, the lowest first: a stable pass
  // over the items per digit instead of a comparison sort's log(n) passes.
  auto radix_sort = [](Item* first, Item* last, std::vector<Item>& buffer) {
    const std::size_t n = static_cast<std::size_t>(last - first);
    buffer.resize(n);
    Item* from = first;
    Item* to = buffer.data();
    for (int pass = 0; pass < 5; ++pass) {
      auto digit = [pass](const Item& item) -> std::size_t {
        if (pass == 0) return item.left;
        return static_cast<std::size_t>(item.chunk >> (16 * (pass - 1))) & 0xFFFF;
      };
      std::vector<std::size_t> count(pass == 0 ? 10 : 0x10000, 0);
      for (std::size_t k = 0; k < n; ++k) ++count[digit(from[k])];
      // A digit that all items share leaves their order as it is.
      if (std::find(count.begin(), count.end(), n) != count.end()) continue;
      std::size_t sum = 0;
      for (std::size_t& c : count) {
        const std::size_t here = c;
        c = sum;
        sum += here;
      }
      for (std::size_t k = 0; k < n; ++k) to[count[digit(from[k])]++] = from[k];
      std::swap(from, to);
    }
    if (from != first) std::copy(from, from + n, first);
  };
  // Runs still to be ordered, from their `depth`th byte on.
  struct Run {
    std::size_t first, last, depth;
  };
  std::vector<Run> runs{{0, items.size(), 0}};
  while (!runs.empty()) {
    const Run run = runs.back();
    runs.pop_back();
    for (std::size_t k = run.first; k < run.last; ++k) {
      const std::string_view key = keys[items[k].at];
      const std::size_t left = key.size() > run.depth ? key.size() - run.depth : 0;
      std::uint64_t chunk = 0;
      for (std::size_t b = 0; b < 8; ++b)
        chunk = chunk << 8 | (b < left ? static_cast<unsigned char>(key[run.depth + b]) : 0U);
      items[k].chunk = chunk;
      items[k].left = static_cast<std::uint32_t>(std::min<std::size_t>(left, 9));
    }
    if (run.last - run.first < kRadixRun) {
      std::sort(items.begin() + static_cast<std::ptrdiff_t>(run.first),
                items.begin() + static_cast<std::ptrdiff_t>(run.last), by_key);
    } else {
      radix_sort(items.data() + run.first, items.data() + run.last, spare);
    }
    for (std::size_t k = run.first; k < run.last;) {
      std::size_t end = k + 1;
      while (end < run.last && items[end].chunk == items[k].chunk &&
             items[end].left == items[k].left)
        ++end;
      // Keys that agree here and go on past the chunk differ further on.
      if (end - k > 1 && items[k].left == 9) runs.push_back({k, end, run.depth + 8});
      k = end;
    }
  }
  std::vector<std::uint32_t> order(items.size());
  for (std::size_t k = 0; k < items.size(); ++k) order[k] = items[k].at;
  return order;
}

void py_json_append_text(std::string& out, std::string_view text) { write_string(out, text, true); }

void py_json_append_float(std::string& out, double d) { write_float(out, d); }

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
