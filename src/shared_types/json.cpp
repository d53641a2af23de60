// json.loads as CPython reads it, and the nlohmann::json conversions used at the edges.
#include "shared_types/json.hpp"

#include <charconv>
#include <cmath>
#include <limits>
#include <unordered_set>

#include "shared_types/errors.hpp"
#include "shared_types/number_text.hpp"
#include "shared_types/pytext.hpp"
#include "shared_types/utf8.hpp"

namespace zelmar {

namespace {

// Deeper documents than this are refused, with the RecursionError Python gives near its own
// recursion limit of 1000 (so nothing Python can read or write is refused).
constexpr int kMaxDepth = 1000;

bool json_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool digit(char c) { return c >= '0' && c <= '9'; }

class Reader {
 public:
  explicit Reader(std::string_view s) : s_(s) {}

  Value document() {
    if (s_.size() >= 3 && s_.substr(0, 3) == "\xEF\xBB\xBF")
      fail("Unexpected UTF-8 BOM (decode using utf-8-sig)", 0);
    std::size_t i = skip(0);
    std::size_t next = 0;
    Value v = scan(i, next);
    next = skip(next);
    if (next != s_.size()) fail("Extra data", next);
    return v;
  }

 private:
  // JSONDecodeError at byte offset `at`, reported in code points as Python counts them.
  [[noreturn]] void fail(const char* msg, std::size_t at) const {
    std::string_view before = s_.substr(0, at);
    std::size_t pos = utf8_length(before);
    std::size_t nl = before.rfind('\n');
    std::size_t lineno = 1;
    for (char c : before)
      if (c == '\n') ++lineno;
    std::size_t colno = nl == std::string_view::npos ? pos + 1 : utf8_length(before.substr(nl));
    throw JSONDecodeError(msg, pos, lineno, colno);
  }

  std::size_t skip(std::size_t i) const {
    while (i < s_.size() && json_space(s_[i])) ++i;
    return i;
  }

  bool at(std::size_t i, std::string_view word) const { return s_.substr(i, word.size()) == word; }

  Value scan(std::size_t i, std::size_t& next) {
    const std::size_t n = s_.size();
    if (i >= n) fail("Expecting value", i);
    switch (s_[i]) {
      case '"':
        return Value(string(i + 1, next));
      case '{':
        return object(i + 1, next);
      case '[':
        return array(i + 1, next);
      case 'n':
        if (at(i, "null")) {
          next = i + 4;
          return Value();
        }
        break;
      case 't':
        if (at(i, "true")) {
          next = i + 4;
          return Value(true);
        }
        break;
      case 'f':
        if (at(i, "false")) {
          next = i + 5;
          return Value(false);
        }
        break;
      case 'N':
        if (at(i, "NaN")) {
          next = i + 3;
          return Value(std::numeric_limits<double>::quiet_NaN());
        }
        break;
      case 'I':
        if (at(i, "Infinity")) {
          next = i + 8;
          return Value(std::numeric_limits<double>::infinity());
        }
        break;
      case '-':
        if (at(i, "-Infinity")) {
          next = i + 9;
          return Value(-std::numeric_limits<double>::infinity());
        }
        break;
      default:
        break;
    }
    return number(i, next);
  }

  Value number(std::size_t start, std::size_t& next) {
    const std::size_t n = s_.size();
    std::size_t i = start;
    if (s_[i] == '-') {
      ++i;
      if (i >= n) fail("Expecting value", start);
    }
    if (s_[i] >= '1' && s_[i] <= '9') {
      ++i;
      while (i < n && digit(s_[i])) ++i;
    } else if (s_[i] == '0') {
      ++i;
    } else {
      fail("Expecting value", start);
    }
    bool is_float = false;
    if (i + 1 < n && s_[i] == '.' && digit(s_[i + 1])) {
      is_float = true;
      i += 2;
      while (i < n && digit(s_[i])) ++i;
    }
    if (i + 1 < n && (s_[i] == 'e' || s_[i] == 'E')) {
      std::size_t e_start = i++;
      if (i + 1 < n && (s_[i] == '-' || s_[i] == '+')) ++i;
      while (i < n && digit(s_[i])) ++i;
      if (digit(s_[i - 1]))
        is_float = true;
      else
        i = e_start;
    }
    next = i;
    std::string_view text = s_.substr(start, i - start);
    if (is_float) {
      double d = 0.0;
      auto res = std::from_chars(text.data(), text.data() + text.size(), d);
      if (res.ec != std::errc()) detail::parse_decimal_real(text, d);  // beyond the double range
      return Value(d);
    }
    std::int64_t v = 0;
    auto res = std::from_chars(text.data(), text.data() + text.size(), v);
    if (res.ec != std::errc()) throw OverflowError("integer out of range: " + std::string(text));
    return Value(v);
  }

  static int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  }

  // Four hex digits at s[i..i+4), or -1.
  long hex4(std::size_t i) const {
    long c = 0;
    for (std::size_t k = 0; k < 4; ++k) {
      int d = hex_value(s_[i + k]);
      if (d < 0) return -1;
      c = (c << 4) | d;
    }
    return c;
  }

  // The string whose opening quote is at `begin - 1`; `next` is set past the closing quote.
  std::string string(std::size_t begin, std::size_t& next) {
    const std::size_t n = s_.size();
    const std::size_t quote = begin - 1;
    std::string out;
    std::size_t end = begin;
    for (;;) {
      std::size_t k = end;
      char c = 0;
      for (; k < n; ++k) {
        c = s_[k];
        if (c == '"' || c == '\\') break;
        if (static_cast<unsigned char>(c) <= 0x1f) fail("Invalid control character at", k);
      }
      if (k >= n) fail("Unterminated string starting at", quote);
      out.append(s_.substr(end, k - end));
      ++k;
      if (c == '"') {
        next = k;
        return out;
      }
      if (k == n) fail("Unterminated string starting at", quote);
      c = s_[k];
      if (c != 'u') {
        end = k + 1;
        switch (c) {
          case '"':
            out += '"';
            break;
          case '\\':
            out += '\\';
            break;
          case '/':
            out += '/';
            break;
          case 'b':
            out += '\b';
            break;
          case 'f':
            out += '\f';
            break;
          case 'n':
            out += '\n';
            break;
          case 'r':
            out += '\r';
            break;
          case 't':
            out += '\t';
            break;
          default:
            fail("Invalid \\escape", end - 2);
        }
        continue;
      }
      ++k;
      end = k + 4;
      if (end >= n) fail("Invalid \\uXXXX escape", k - 1);
      long cp = hex4(k);
      if (cp < 0) fail("Invalid \\uXXXX escape", end - 5);
      if (cp >= 0xD800 && cp <= 0xDBFF && end + 6 < n && s_[end] == '\\' && s_[end + 1] == 'u') {
        long low = hex4(end + 2);
        if (low < 0) fail("Invalid \\uXXXX escape", end + 1);
        if (low >= 0xDC00 && low <= 0xDFFF) {
          cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
          end += 6;
        }
      }
      utf8_append(out, static_cast<char32_t>(cp));
    }
  }

  struct DepthGuard {
    int& depth;
    DepthGuard(int& d, const char* what) : depth(d) {
      if (++depth > kMaxDepth) {
        --depth;
        throw RecursionError(
            std::string("maximum recursion depth exceeded while decoding a JSON ") + what +
            " from a unicode string");
      }
    }
    ~DepthGuard() { --depth; }
  };

  Value object(std::size_t i, std::size_t& next) {
    DepthGuard guard(depth_, "object");
    const std::size_t n = s_.size();
    auto dict = Dict::make();
    i = skip(i);
    if (i >= n || s_[i] != '}') {
      for (;;) {
        if (i >= n || s_[i] != '"') fail("Expecting property name enclosed in double quotes", i);
        std::size_t after = 0;
        std::string key = string(i + 1, after);
        i = skip(after);
        if (i >= n || s_[i] != ':') fail("Expecting ':' delimiter", i);
        i = skip(i + 1);
        Value v = scan(i, after);
        dict->set(Value(std::move(key)), std::move(v));
        i = skip(after);
        if (i < n && s_[i] == '}') break;
        if (i >= n || s_[i] != ',') fail("Expecting ',' delimiter", i);
        i = skip(i + 1);
      }
    }
    next = i + 1;
    return Value(std::move(dict));
  }

  Value array(std::size_t i, std::size_t& next) {
    DepthGuard guard(depth_, "array");
    const std::size_t n = s_.size();
    std::vector<Value> items;
    i = skip(i);
    if (i >= n || s_[i] != ']') {
      for (;;) {
        std::size_t after = 0;
        items.push_back(scan(i, after));
        i = skip(after);
        if (i < n && s_[i] == ']') break;
        if (i >= n || s_[i] != ',') fail("Expecting ',' delimiter", i);
        i = skip(i + 1);
      }
    }
    next = i + 1;
    return Value::list(std::move(items));
  }

  std::string_view s_;
  int depth_ = 0;
};

// The JSON key text of a dict key, as json.dumps writes it.
std::string key_text(const Value& k) {
  switch (k.kind()) {
    case Kind::Str:
      return k.as_str();
    case Kind::Float: {
      double d = k.as_float();
      if (std::isnan(d)) return "NaN";
      if (std::isinf(d)) return d > 0 ? "Infinity" : "-Infinity";
      return py_float_repr(d);
    }
    case Kind::Bool:
      return k.as_bool() ? "true" : "false";
    case Kind::None:
      return "null";
    case Kind::Int:
      return py_repr(k);
    default:
      throw TypeError(std::string("keys must be str, int, float, bool or None, not ") +
                      k.type_name());
  }
}

// A scalar's JSON form.
nlohmann::json scalar_to_json(const Value& v, const ToJsonOptions& options) {
  switch (v.kind()) {
    case Kind::Bool:
      return v.as_bool();
    case Kind::Int:
      return v.as_int();
    case Kind::Float: {
      const double d = v.as_float();
      if (options.non_finite_as_text && !std::isfinite(d)) return py_float_repr(d);
      return d;
    }
    case Kind::Str:
      return v.as_str();
    default:
      return nullptr;
  }
}

// Values to nlohmann::json with an explicit stack of open containers, so a tree of any height
// converts in constant native stack (the edges receive what outside parties send).
class ToJson {
 public:
  explicit ToJson(const ToJsonOptions& options) : options_(options) {}

  nlohmann::json convert(const Value& root) {
    if (!is_container(root)) return scalar_to_json(root, options_);
    nlohmann::json out;
    open(root, out);
    while (!stack_.empty()) {
      Frame& f = stack_.back();
      if (f.next == f.src.size()) {
        open_.erase(f.src.identity());
        stack_.pop_back();
        continue;
      }
      std::size_t i = f.next++;
      // Depth first: a parent is not touched while a child is open, so `slot` stays valid.
      nlohmann::json* slot = nullptr;
      const Value* child = nullptr;
      if (f.src.is_dict()) {
        const auto& kv = *(f.src.as_dict().begin() + static_cast<std::ptrdiff_t>(i));
        const Value& key = kv.first;
        slot = &(*f.dst)[options_.keys_as_str && !key.is_str() ? py_str(key) : key_text(key)];
        child = &kv.second;
      } else {
        child = &f.src.items()[i];
        f.dst->push_back(nullptr);
        slot = &f.dst->back();
      }
      if (is_container(*child))
        open(*child, *slot);
      else
        *slot = scalar_to_json(*child, options_);
    }
    return out;
  }

 private:
  struct Frame {
    Value src;
    nlohmann::json* dst;
    std::size_t next;
  };
  static bool is_container(const Value& v) { return v.is_sequence() || v.is_dict(); }
  void open(const Value& v, nlohmann::json& dst) {
    if (!open_.insert(v.identity()).second) throw ValueError("Circular reference detected");
    if (v.is_dict()) {
      dst = nlohmann::json::object();
    } else {
      dst = nlohmann::json::array();
      dst.get_ref<nlohmann::json::array_t&>().reserve(v.size());
    }
    stack_.push_back(Frame{v, &dst, 0});
  }
  const ToJsonOptions& options_;
  std::vector<Frame> stack_;
  std::unordered_set<const void*> open_;
};

// A JSON scalar's value.
Value scalar_from_json(const nlohmann::json& j) {
  switch (j.type()) {
    case nlohmann::json::value_t::boolean:
      return Value(j.get<bool>());
    case nlohmann::json::value_t::number_integer:
      return Value(j.get<std::int64_t>());
    case nlohmann::json::value_t::number_unsigned: {
      auto u = j.get<std::uint64_t>();
      if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
        throw OverflowError("integer out of range: " + std::to_string(u));
      return Value(static_cast<std::int64_t>(u));
    }
    case nlohmann::json::value_t::number_float:
      return Value(j.get<double>());
    case nlohmann::json::value_t::string:
      return Value(j.get_ref<const std::string&>());
    case nlohmann::json::value_t::binary:
      throw TypeError("JSON binary values have no Python form");
    default:
      return Value();
  }
}

// nlohmann::json to Values with an explicit stack, like ToJson.
Value from_json_iterative(const nlohmann::json& root) {
  struct Frame {
    const nlohmann::json* src;
    Value dst;
    nlohmann::json::const_iterator next;
  };
  std::vector<Frame> stack;
  auto open = [&stack](const nlohmann::json& j) {
    Value v;
    if (j.is_object()) {
      auto d = Dict::make();
      d->reserve(j.size());
      v = Value(std::move(d));
    } else {
      std::vector<Value> items;
      items.reserve(j.size());
      v = Value::list(std::move(items));
    }
    stack.push_back(Frame{&j, v, j.cbegin()});
    return v;
  };
  if (!root.is_structured()) return scalar_from_json(root);
  Value out = open(root);
  while (!stack.empty()) {
    Frame& f = stack.back();
    if (f.next == f.src->cend()) {
      stack.pop_back();
      continue;
    }
    auto at = f.next++;
    Value dst = f.dst;  // `f` is not used past open(), which may move the stack
    Value child = at->is_structured() ? open(*at) : scalar_from_json(*at);
    if (dst.is_dict())
      dst.as_dict().set(Value(at.key()), std::move(child));
    else
      dst.as_list().items.push_back(std::move(child));
  }
  return out;
}

}  // namespace

Value py_json_loads(const std::string& text) { return Reader(text).document(); }

nlohmann::json to_json(const Value& v, const ToJsonOptions& options) {
  return ToJson(options).convert(v);
}

Value from_json(const nlohmann::json& j) { return from_json_iterative(j); }

}  // namespace zelmar
