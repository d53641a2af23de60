// Forms of OPL that zelmar does not read. Each is refused where it stands, by its name, saying
// that it is not read and what to write instead where there is something: taken for a mistake
// of the user's, valid OPL would get a message about the next token ("'int' is a reserved word",
// "expected ';'"), which sends the user looking for a fault that is not there.
//
// Each check fires only on the form it names: a word that the model declares as a tuple type
// or as a name keeps its meaning, so a model that reads today reads alike.
#include <string>
#include <string_view>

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

}  // namespace zelmar::platform::mod::detail
