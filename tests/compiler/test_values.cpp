/*
 * Reads Python literal text into Value trees for tests, and compares or trims such trees. A
 * recursive-descent reader moves one cursor over the text: lit makes a reader for a single call,
 * and read_all demands that one value use up the text apart from blanks around it. same_value and
 * without_keys then recurse over finished trees. values_equal wraps same_value for gtest and
 * prints both sides through py_repr when they differ.
 */
#include "test_values.hpp"

#include <cctype>
#include <stdexcept>
#include <utility>
#include <vector>

#include "shared_types/pytext.hpp"

namespace zelmar::testing {

namespace {

class LiteralReader {
 public:
  explicit LiteralReader(std::string_view s) : s_(s) {}
  Value read_all() {
    Value v = read();
    skip();
    if (i_ != s_.size()) fail("trailing text");
    return v;
  }

 private:
  // A view, not a copy, so the text has to outlive the reader; lit keeps to this by using the
  // reader within one expression.
  std::string_view s_;
  std::size_t i_ = 0;

  [[noreturn]] void fail(const std::string& what) const {
    throw std::invalid_argument("bad test literal (" + what + ") at " + std::to_string(i_) + ": " +
                                std::string(s_));
  }
  void skip() {
    while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\n' || s_[i_] == '\t')) ++i_;
  }
  // Blanks are skipped even when the character does not match, so a false result can still move
  // the cursor, but never past anything other than blanks.
  bool eat(char c) {
    skip();
    if (i_ < s_.size() && s_[i_] == c) {
      ++i_;
      return true;
    }
    return false;
  }
  // The caller has already consumed the opening bracket. Testing for the close before each item
  // allows both an empty list and a trailing comma: in (3,) the comma is eaten, then the loop
  // condition eats the bracket. Parentheses make a tuple even without a comma, so (3) reads like
  // (3,).
  std::vector<Value> items(char close) {
    std::vector<Value> out;
    while (!eat(close)) {
      out.push_back(read());
      if (!eat(',')) {
        if (!eat(close)) fail("expected , or close");
        break;
      }
    }
    return out;
  }
  Value read() {
    skip();
    if (i_ >= s_.size()) fail("unexpected end");
    char c = s_[i_];
    if (c == '[') {
      ++i_;
      return Value::list(items(']'));
    }
    if (c == '(') {
      ++i_;
      return Value::tuple(items(')'));
    }
    if (c == '{') {
      ++i_;
      Value d = Value::dict();
      while (!eat('}')) {
        Value k = read();
        if (!eat(':')) fail("expected :");
        d.set(k, read());
        if (!eat(',')) {
          if (!eat('}')) fail("expected , or }");
          break;
        }
      }
      return d;
    }
    if (c == '\'' || c == '"') {
      ++i_;
      std::string out;
      while (i_ < s_.size() && s_[i_] != c) {
        if (s_[i_] == '\\' && i_ + 1 < s_.size()) {
          ++i_;
          char e = s_[i_];
          // Only n and t name control characters; after a backslash any other character stands for
          // itself, which lets \' appear without ending the string.
          out += e == 'n' ? '\n' : e == 't' ? '\t' : e;
        } else {
          out += s_[i_];
        }
        ++i_;
      }
      if (i_ >= s_.size()) fail("open string");
      ++i_;
      return Value(out);
    }
    for (auto [word, value] : {std::pair<std::string_view, Value>{"True", Value(true)},
                               {"False", Value(false)},
                               {"None", Value()}})
      if (s_.substr(i_).starts_with(word)) {
        i_ += word.size();
        return value;
      }
    std::size_t start = i_;
    if (s_[i_] == '-') ++i_;
    bool real = false;
    while (i_ < s_.size() &&
           (std::isdigit(static_cast<unsigned char>(s_[i_])) || s_[i_] == '.' || s_[i_] == 'e' ||
            s_[i_] == 'E' ||
            ((s_[i_] == '-' || s_[i_] == '+') && (s_[i_ - 1] == 'e' || s_[i_ - 1] == 'E')))) {
      // A dot, an exponent letter or an exponent's sign makes the number a float: 2.0 and 1e3
      // become doubles, while -7 stays an int because its minus was consumed before the loop.
      real = real || !std::isdigit(static_cast<unsigned char>(s_[i_]));
      ++i_;
    }
    std::string num(s_.substr(start, i_ - start));
    if (num.empty() || num == "-") fail("unexpected character");
    if (real) return Value(std::stod(num));
    return Value(static_cast<std::int64_t>(std::stoll(num)));
  }
};

}  // namespace

Value lit(std::string_view python_literal) { return LiteralReader(python_literal).read_all(); }

bool same_value(const Value& a, const Value& b) {
  if (a.kind() != b.kind()) return false;
  switch (a.kind()) {
    case Kind::List:
    case Kind::Tuple: {
      if (a.size() != b.size()) return false;
      for (std::size_t i = 0; i < a.size(); ++i)
        if (!same_value(a[i], b[i])) return false;
      return true;
    }
    case Kind::Dict: {
      // With equal sizes, finding each key of a in b is enough; without this check {'a': 1} would
      // match {'a': 1, 'b': 2}.
      if (a.size() != b.size()) return false;
      for (const auto& [k, v] : a.as_dict()) {
        const Value* o = b.as_dict().find(k);
        if (!o || !same_value(v, *o)) return false;
      }
      return true;
    }
    default:
      return a == b;
  }
}

Value without_keys(const Value& v, std::initializer_list<std::string_view> keys) {
  if (v.is_sequence()) {
    std::vector<Value> items;
    for (const Value& c : v.items()) items.push_back(without_keys(c, keys));
    return v.is_list() ? Value::list(std::move(items)) : Value::tuple(std::move(items));
  }
  if (!v.is_dict()) return v;
  Value out = Value::dict();
  for (const auto& [k, c] : v.as_dict()) {
    bool drop = false;
    // Only string keys can match, and is_str guards the as_str call. A dropped key takes its whole
    // subtree with it.
    for (auto key : keys) drop = drop || (k.is_str() && k.as_str() == key);
    if (!drop) out.set(k, without_keys(c, keys));
  }
  return out;
}

::testing::AssertionResult values_equal(const char* a_expr, const char* b_expr, const Value& a,
                                        const Value& b) {
  if (same_value(a, b)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << a_expr << " and " << b_expr << " differ:\n  " << py_repr(a) << "\n  " << py_repr(b);
}

}  // namespace zelmar::testing
