// The parser's internals, shared by its two source files (items and statements; expressions).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "platform/compiler/core/dat_parser.hpp"
#include "platform/compiler/core/mod_lexer.hpp"
#include "platform/compiler/core/mod_syntax.hpp"

namespace zelmar::platform::mod::detail {

class Parser {
 public:
  Parser(std::string_view source, const ModelLimits& limits, std::string_view name);
  ModSyntax run();

 private:
  SourceText src_;
  ModelLimits limits_;
  std::vector<Token> toks_;
  std::size_t at_ = 0;
  ModSyntax out_;
  int nesting_ = 0;
  bool after_model_ = false;
  // The names after `tuple` in the whole text, found on first asking.
  std::optional<std::unordered_set<std::string_view>> tuple_types_;

  // Tokens.
  const Token& peek(std::size_t ahead = 0) const;
  const Token& next();
  bool at(Tok k, std::size_t ahead = 0) const { return peek(ahead).kind == k; }
  bool at_word(std::string_view w, std::size_t ahead = 0) const;
  bool accept(Tok k);
  const Token& expect(Tok k, const std::string& what);
  const Token& expect_word(std::string_view w);
  // An identifier usable as a name (not a reserved word).
  const Token& expect_name(const std::string& what);
  bool at_name(std::size_t ahead = 0) const;
  // The ';' that ends an item or a statement (`what`: "after the constraint", ...). Missing at
  // the end of a line, it is asked for there, where it belongs, not at the next line's start.
  const Token& expect_end(const std::string& what);
  // The '=' before a declaration's value, when it stands there; '==' there is refused with a word
  // on why.
  bool accept_assign();
  // Whether the model declares a tuple type named `word` anywhere (in front of its use or not).
  bool names_tuple_type(std::string_view word);
  // At an item that starts with a word that is neither a keyword nor a tuple type: refuses the
  // habits of OPL users that the word shows (a British spelling, a slip of a keyword, a
  // `using` line, a declared constraint), saying what to write. Returns when it knows none.
  void refuse_item_word(const Token& word);

  // OPL that zelmar does not read, refused by name where it stands, with what to write instead
  // where there is something (unread_forms.cpp). Each returns when the text is not that form.
  // At an item that starts with `word`, neither a keyword nor a tuple type: `assert`, `include`,
  // `pwlFunction`.
  void refuse_unread_item(const Token& word);
  // At a field of a tuple type: `key int id;`.
  void refuse_key_field();
  // After `range`: `range float R = ...;`.
  void refuse_float_range();
  // After `dvar ... in`, where `lo` is not followed by '..': a range or a set by name.
  void refuse_named_domain(ExprId lo);
  // After an operand: a set operation (`A union B`).
  void refuse_set_operation();
  // At a primary: `piecewise{...}`.
  void refuse_piecewise();
  // At the start of an iterator: `ordered i, j in R`, a tuple pattern `<p, q> in S`.
  void refuse_unread_iterator();
  // After the filter that `colon` opens, in the iterators of `form` ("forall(", "sum(", "{e | "):
  // another iterator after it.
  void refuse_filter_between(Pos colon, std::string_view form);
  // The declaration named `name` written so far, or null.
  const Decl* declared(std::string_view name) const;

  [[noreturn]] void fail(Pos p, const std::string& msg) const;
  // "expected <what> but found <current token>".
  [[noreturn]] void fail_expected(const std::string& what) const;

  // Guards recursion: nesting beyond the limit is a clear error, never a stack overflow.
  class Nest {
   public:
    Nest(Parser& p, Pos where);
    ~Nest() { --p_.nesting_; }
    Nest(const Nest&) = delete;
    Nest& operator=(const Nest&) = delete;

   private:
    Parser& p_;
  };

  // Items (mod_parser.cpp).
  void parse_item();
  void parse_tuple_decl();
  void parse_range_decl();
  void parse_set_decl();
  void parse_param_decl();
  void parse_dvar_decl();
  void parse_dexpr_decl();
  void parse_objective();
  void parse_constraint_block(Pos at);
  TypeRef parse_type(const std::string& what);
  std::vector<DimSpec> parse_dims();
  void parse_initialiser(Decl& d, bool allow_external);
  void add_decl(Decl d);
  Stmt parse_stmt();

  // Expressions (mod_parse_expr.cpp).
 public:
  ExprId parse_expr();
  ExprId parse_additive();

 private:
  ExprId parse_implication();
  ExprId parse_conditional();
  ExprId parse_or();
  ExprId parse_and();
  ExprId parse_comparison();
  ExprId parse_multiplicative();
  ExprId parse_unary();
  ExprId parse_postfix();
  ExprId parse_primary();
  ExprId parse_aggregate(const Token& word);
  ExprId parse_braces();
  // The filter after ':' ending the iterators of `form`, or NO_EXPR when none stands there.
  ExprId parse_filter(std::string_view form);
  bool aggregate_follows() const;
  std::vector<ExprId> parse_list(Tok close, const std::string& what);

 public:
  // `i in D, j, k in E ...` up to (not including) ':' or ')'.
  std::vector<Iterator> parse_iterators();
  Domain parse_domain(const std::string& what);

 private:
  ExprId make(Expr e);
  Expr& node(ExprId id) { return out_.exprs[static_cast<std::size_t>(id)]; }
};

}  // namespace zelmar::platform::mod::detail
