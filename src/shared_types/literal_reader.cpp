// ast.literal_eval without an interpreter: the text is checked against Python's expression
// syntax, then literal nodes are converted in the order Python converts them, so that the first
// fault reported is the one Python reports.
#include <cstdio>
#include <string>

#include "shared_types/errors.hpp"
#include "shared_types/literal_syntax.hpp"
#include "shared_types/pytext.hpp"
#include "shared_types/utf8.hpp"

namespace zelmar {

namespace literal {

namespace {

struct Resolved {
  std::string kind;
  std::string message;
  int line;
  int offset;
  bool from_tokenizer;
};

Resolved from_tokenizer(const TokError& e) {
  return Resolved{e.kind, e.message, e.line, e.offset, true};
}

// Which error Python reports when its parser gave up at `pf`: a tokenizer error further on wins
// (Python tokenizes the rest of the text to look for one), except after an unexpected indent.
// Failures the tokenizer only notes (a stray line continuation, the end of input inside brackets)
// count only when the parser reaches them (TokFailReached), or, for an unclosed bracket, when the
// parser failed on a later line than the bracket's.
Resolved resolve(const TokenStream& ts, const ParseFail& pf) {
  if (pf.kind == "IndentationError" || !ts.error)
    return Resolved{pf.kind, pf.message, pf.line, 1, false};
  const TokError& e = *ts.error;
  if (!e.lazy) return from_tokenizer(e);
  if (e.bracket_line > 0 && pf.line > e.bracket_line) return from_tokenizer(e);
  return Resolved{pf.kind, pf.message, pf.line, 1, false};
}

// Parses tokens, turning every syntax failure into the one Python reports.
template <class OnError>
int parse_or_report(const TokenStream& ts, std::vector<Node>& nodes, bool fstring_part,
                    OnError on_error) {
  try {
    return parse_tokens(ts, nodes, fstring_part);
  } catch (const TokFailReached&) {
    on_error(from_tokenizer(*ts.error));
  } catch (const ParseFail& pf) {
    on_error(resolve(ts, pf));
  }
  return -1;
}

// A number on its way through unary signs: Python's int/float/complex.
struct Num {
  ConstKind kind;
  std::uint64_t mag = 0;
  bool big = false;
  bool neg = false;
  double real = 0.0;
};

// The result of converting one node: the value, and when it cannot be hashed the type Python
// names in its TypeError.
struct Conv {
  Value v;
  const char* unhashable = nullptr;
};

class Converter {
 public:
  explicit Converter(const std::vector<Node>& nodes) : nodes_(nodes) {}

  Value run(int root) {
    Conv c = convert(root);
    if (!unsupported_.empty()) {
      if (unsupported_overflow_) throw OverflowError(unsupported_);
      throw ValueError(unsupported_);
    }
    return c.v;
  }

 private:
  const Node& n(int i) const { return nodes_[static_cast<std::size_t>(i)]; }

  [[noreturn]] void malformed(int i) const {
    if (i < 0) throw ValueError("malformed node or string: None");
    const Node& x = n(i);
    throw ValueError("malformed node or string on line " + std::to_string(x.line) + ": <ast." +
                     x.cls + " object>");
  }

  // Python reads these; this reader keeps going (a later fault may be what Python reports) and
  // refuses the text at the end.
  void unsupported(const std::string& what, bool overflow = false) {
    if (!unsupported_.empty()) return;
    unsupported_ = what;
    unsupported_overflow_ = overflow;
  }

  Num convert_num(int i) const {
    if (i < 0) malformed(i);
    const Node& x = n(i);
    if (x.kind != NodeKind::Constant ||
        !(x.ckind == ConstKind::Int || x.ckind == ConstKind::Float ||
          x.ckind == ConstKind::Complex))
      malformed(i);
    Num r;
    r.kind = x.ckind;
    r.mag = x.int_mag;
    r.big = x.int_big;
    r.real = x.real;
    return r;
  }

  Num convert_signed_num(int i) const {
    if (i >= 0 && n(i).kind == NodeKind::UnaryOp && (n(i).op == '+' || n(i).op == '-')) {
      Num r = convert_num(n(i).a);
      if (n(i).op == '-') {
        r.neg = !r.neg;
        r.real = -r.real;
      }
      return r;
    }
    return convert_num(i);
  }

  Conv number_value(const Num& r) {
    switch (r.kind) {
      case ConstKind::Float:
        return Conv{Value(r.real)};
      case ConstKind::Complex:
        unsupported("complex numbers are not supported");
        return Conv{};
      default:
        break;
    }
    constexpr std::uint64_t kTop = std::uint64_t{1} << 63;
    if (r.big || r.mag > kTop || (r.mag == kTop && !r.neg)) {
      unsupported("int literal beyond the 64-bit range", true);
      return Conv{};
    }
    if (r.neg) return Conv{Value(static_cast<std::int64_t>(~r.mag + 1))};
    return Conv{Value(static_cast<std::int64_t>(r.mag))};
  }

  void check_hashable(const Conv& c) const {
    if (c.unhashable) throw TypeError(std::string("unhashable type: '") + c.unhashable + "'");
  }

  Conv convert(int i) {
    if (i < 0) malformed(i);
    const Node& x = n(i);
    switch (x.kind) {
      case NodeKind::Constant:
        switch (x.ckind) {
          case ConstKind::None:
            return Conv{Value()};
          case ConstKind::True:
            return Conv{Value(true)};
          case ConstKind::False:
            return Conv{Value(false)};
          case ConstKind::Str:
            if (!x.unsupported.empty()) unsupported(x.unsupported);
            return Conv{Value(x.str)};
          case ConstKind::Bytes:
            unsupported("bytes literals are not supported");
            return Conv{};
          case ConstKind::Ellipsis:
            unsupported("Ellipsis is not supported");
            return Conv{};
          default:
            return number_value(convert_num(i));
        }
      case NodeKind::Tuple: {
        std::vector<Value> items;
        items.reserve(x.elts.size());
        const char* unhashable = nullptr;
        for (int e : x.elts) {
          Conv c = convert(e);
          if (!unhashable) unhashable = c.unhashable;
          items.push_back(std::move(c.v));
        }
        return Conv{Value::tuple(std::move(items)), unhashable};
      }
      case NodeKind::List: {
        std::vector<Value> items;
        items.reserve(x.elts.size());
        for (int e : x.elts) items.push_back(convert(e).v);
        return Conv{Value::list(std::move(items)), "list"};
      }
      case NodeKind::Set: {
        for (int e : x.elts) check_hashable(convert(e));
        unsupported("sets are not supported");
        return Conv{Value(), "set"};
      }
      case NodeKind::Call:
        if (x.empty_set_call) {
          unsupported("sets are not supported");
          return Conv{Value(), "set"};
        }
        break;
      case NodeKind::Dict: {
        auto d = Dict::make();
        for (std::size_t k = 0; k < x.elts.size(); ++k) {
          Conv key = convert(x.elts[k]);
          Conv value = convert(x.values[k]);
          check_hashable(key);
          d->set(key.v, std::move(value.v));
        }
        return Conv{Value(std::move(d)), "dict"};
      }
      case NodeKind::BinOp:
        if (x.op == '+' || x.op == '-') {
          Num left = convert_signed_num(x.a);
          Num right = convert_num(x.b);
          if (left.kind != ConstKind::Complex && right.kind == ConstKind::Complex) {
            unsupported("complex numbers are not supported");
            return Conv{};
          }
        }
        break;
      default:
        break;
    }
    return number_value(convert_signed_num(i));
  }

  const std::vector<Node>& nodes_;
  std::string unsupported_;
  bool unsupported_overflow_ = false;
};

[[noreturn]] void raise(const Resolved& r) {
  std::string text = r.message + " (<unknown>, line " + std::to_string(r.line) + ")";
  if (r.kind == "IndentationError") throw IndentationError(text, r.line, r.offset);
  throw SyntaxError(text, r.line, r.offset);
}

// Python compiles text that it can encode as UTF-8 and that holds no NUL.
void check_source(std::string_view s) {
  std::size_t i = 0, cps = 0;
  while (i < s.size()) {
    char32_t cp = utf8_decode_one(s, i);
    if (cp >= 0xD800 && cp <= 0xDFFF) {
      std::size_t first = cps, run = 1;
      std::size_t j = i;
      while (j < s.size()) {
        std::size_t k = j;
        char32_t c2 = utf8_decode_one(s, k);
        if (c2 < 0xD800 || c2 > 0xDFFF) break;
        j = k;
        ++run;
      }
      char msg[160];
      if (run == 1)
        std::snprintf(msg, sizeof msg,
                      "'utf-8' codec can't encode character '\\u%04x' in position %zu: surrogates "
                      "not allowed",
                      static_cast<unsigned>(cp), first);
      else
        std::snprintf(
            msg, sizeof msg,
            "'utf-8' codec can't encode characters in position %zu-%zu: surrogates not allowed",
            first, first + run - 1);
      throw UnicodeEncodeError(msg);
    }
    ++cps;
  }
  if (s.find('\0') != std::string_view::npos)
    throw ValueError("source code string cannot contain null bytes");
}

}  // namespace

void check_fstring_expression(std::string_view text, std::size_t token, int line) {
  std::string src;
  src.reserve(text.size() + 2);
  src += '(';
  src.append(text);
  src += ')';
  TokenStream ts = tokenize(src);
  std::vector<Node> nodes;
  parse_or_report(ts, nodes, true, [&](const Resolved& r) {
    throw ParseFail{r.from_tokenizer ? r.message : "f-string: " + r.message, token, line, true};
  });
}

}  // namespace literal

Value py_literal_eval(std::string_view text) {
  using namespace literal;
  std::size_t b = text.find_first_not_of(" \t");
  std::string_view body = b == std::string_view::npos ? std::string_view() : text.substr(b);
  check_source(body);
  std::string src;
  src.reserve(body.size());
  for (std::size_t i = 0; i < body.size(); ++i) {
    if (body[i] == '\r') {
      src += '\n';
      if (i + 1 < body.size() && body[i + 1] == '\n') ++i;
    } else {
      src += body[i];
    }
  }
  TokenStream ts = tokenize(src);
  std::vector<Node> nodes;
  int root = parse_or_report(ts, nodes, false, [](const Resolved& r) { raise(r); });
  if (nodes[static_cast<std::size_t>(root)].height > kMaxTreeHeight)
    throw RecursionError("maximum recursion depth exceeded during ast construction");
  return Converter(nodes).run(root);
}

}  // namespace zelmar
