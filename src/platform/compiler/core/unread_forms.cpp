// Forms of OPL that zelmar does not read. Each is refused where it stands, by its name, saying
// that it is not read and what to write instead where there is something: taken for a mistake
// of the user's, valid OPL would get a message about the next token ("'int' is a reserved word",
// "expected ';'"), which sends the user looking for a fault that is not there.
//
// Each check fires only on the form it names: a word that the model declares as a tuple type
// or as a name keeps its meaning, so a model that reads today reads alike.
#include <string>
#include <string_view>
#include <vector>

#include "platform/compiler/core/mod_errors.hpp"
#include "platform/compiler/core/mod_parser_impl.hpp"

namespace zelmar::platform::mod::detail {

const Decl* Parser::declared(std::string_view name) const {
  for (const Decl& d : out_.decls)
    if (d.name == name) return &d;
  return nullptr;
}

void Parser::refuse_unread_item(const Token& word) {
  const std::string_view w = word.text;
  if (w == "assert") fail(word.pos, "'assert' is not read: remove the line");
  if (w == "include" && at(Tok::String, 1))
    fail(word.pos, "'include' is not read: put the included text in the model");
  if (w == "pwlFunction") fail(word.pos, "piecewise functions are not read");
}

void Parser::refuse_key_field() {
  // `key T name;`: three words, where a field of a tuple type named `key` is two (`key k;`).
  if (at_word("key") && at(Tok::Ident, 1) && at(Tok::Ident, 2))
    fail(peek().pos, "'key' is not read: remove the word 'key' (keys are not checked)");
}

void Parser::refuse_float_range() {
  if (at_word("float")) fail(peek().pos, "a float range is not read: use 'float' bounds");
}

void Parser::refuse_named_domain(ExprId lo) {
  if (at(Tok::DotDot)) return;
  const Expr& e = node(lo);
  if (e.kind != ExprKind::Name) return;
  const Decl* d = declared(e.text);
  if (d && d->kind == Decl::Kind::Range)
    fail(e.pos, "a domain given by a range name is not read: write its bounds, 'in lo..hi'");
  // Bounds alone would let the variable take the values between them that the set leaves out.
  if (d && d->kind == Decl::Kind::Set)
    fail(e.pos,
         "a domain given by a set is not read: write bounds, 'in lo..hi', and constraints for "
         "any values between them that the set leaves out");
}

void Parser::refuse_set_operation() {
  if (!at(Tok::Ident)) return;
  const std::string_view w = peek().text;
  if (w != "union" && w != "inter" && w != "diff" && w != "symdiff") return;
  // Only where an operand follows: `diff:` after a missing ';' is a label, `diff d;` with a
  // tuple type `diff` a declaration.
  if (!at(Tok::Ident, 1) && !at(Tok::LBrace, 1) && !at(Tok::LParen, 1)) return;
  if (names_tuple_type(w)) return;
  fail(peek().pos, quoted(w) + " is not read");
}

void Parser::refuse_piecewise() {
  if (at_word("piecewise") && (at(Tok::LBrace, 1) || at(Tok::LParen, 1)))
    fail(peek().pos, "piecewise functions are not read");
}

namespace {

bool among(std::string_view w, const std::vector<std::string_view>& words) {
  for (std::string_view x : words)
    if (x == w) return true;
  return false;
}

}  // namespace

void Parser::refuse_unread_iterator() {
  const bool pattern = at(Tok::Lt);
  if (!pattern && !(at_word("ordered") && at_name(1))) return;
  const Pos where = peek().pos;
  // The names after `ordered` or '<', `k` at the token after them.
  std::vector<std::string_view> names;
  std::size_t k = 1;
  while (at_name(k)) {
    names.push_back(peek(k).text);
    if (!at(Tok::Comma, k + 1)) {
      ++k;
      break;
    }
    k += 2;
  }
  if (pattern && at(Tok::Gt, k)) ++k;
  // The set after `in`, when it is a name.
  std::string_view set;
  if (at_word("in", k) && at(Tok::Ident, k + 1) && !at(Tok::DotDot, k + 2)) set = peek(k + 1).text;
  const Decl* set_decl = set.empty() ? nullptr : declared(set);

  if (!pattern) {
    if (names.size() < 2) fail(where, "'ordered' is not read: remove the word 'ordered'");
    std::string filter;
    for (std::size_t i = 0; i + 1 < names.size(); ++i)
      filter += (i ? " && " : "") + std::string(names[i]) + " < " + std::string(names[i + 1]);
    std::string message = "'ordered' is not read: add a filter '" + filter + "'";
    // `ordered` follows the order in which the set holds its elements, `<` their values.
    if (set_decl && set_decl->kind == Decl::Kind::Set)
      message +=
          " (over a set it compares the values, where 'ordered' follows the order of the set)";
    fail(where, message);
  }

  if (set.empty()) set = "S";
  // The loop variable: the set's initial where it names nothing else.
  std::vector<std::string> candidates;
  if (set[0] >= 'A' && set[0] <= 'Z')
    candidates.emplace_back(1, static_cast<char>(set[0] - 'A' + 'a'));
  if (set[0] >= 'a' && set[0] <= 'z') candidates.emplace_back(1, set[0]);
  for (const char* c : {"t", "u", "e", "tup"}) candidates.emplace_back(c);
  std::string var = candidates.back();
  for (const std::string& c : candidates)
    if (!among(c, names) && !declared(c)) {
      var = c;
      break;
    }
  std::vector<std::string_view> fields;
  if (set_decl && set_decl->kind == Decl::Kind::Set && set_decl->type.base == TypeRef::Base::Named)
    if (const Decl* tuple = declared(set_decl->type.name);
        tuple && tuple->kind == Decl::Kind::TupleType)
      for (const TupleField& f : tuple->fields) fields.push_back(f.name);
  std::string message =
      "a tuple pattern is not read: write '" + var + " in " + std::string(set) + "' and ";
  if (fields.empty()) {
    message += "read the tuple's fields with '.'";
  } else {
    message += "its fields as ";
    for (std::size_t i = 0; i < fields.size(); ++i)
      message += (i ? ", '" : "'") + var + "." + std::string(fields[i]) + "'";
  }
  fail(where, message);
}

void Parser::refuse_filter_between(Pos colon, std::string_view form) {
  if (!at(Tok::Comma)) return;
  const bool iterator_follows = at(Tok::Lt, 1) || at_word("ordered", 1) ||
                                (at_name(1) && (at_word("in", 2) || at(Tok::Comma, 2)));
  if (!iterator_follows) return;
  const std::string example = form.empty() ? "{e | i in I, j in J : condition}"
                                           : std::string(form) + "(i in I, j in J : condition) ...";
  fail(colon,
       "a filter between iterators is not read: put it after the last iterator (" + example + ")");
}

}  // namespace zelmar::platform::mod::detail
