// The lexer of .mod files: identifiers, numbers, strings and operators, with `//` and `/* */`
// comments skipped. `execute { ... }` blocks (scripting, not model) are skipped here too, since
// their script text need not follow the model's lexical rules.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/compiler/core/mod_syntax.hpp"

namespace zelmar::platform::mod {

enum class Tok : std::uint8_t {
  End,
  Ident,
  Int,
  Float,
  String,
  LBrace,
  RBrace,
  LParen,
  RParen,
  LBracket,
  RBracket,
  Semi,
  Comma,
  Colon,
  Dot,
  DotDot,
  Ellipsis,
  Plus,
  Minus,
  Star,
  Slash,
  Percent,
  Assign,
  EqEq,
  NotEq,
  Lt,
  Le,
  Gt,
  Ge,
  AndAnd,
  OrOr,
  Bang,
  Implies,
  Question,
  Pipe,
};

// Kept small: a model of many megabytes has millions of tokens.
struct Token {
  Tok kind = Tok::End;
  Pos pos;
  std::string_view text;  // the source text of the token (a String with its quotes)
  union {
    std::int64_t int_value = 0;
    double float_value;
  };
};

// The content of a String token, escapes resolved (the lexer has checked them).
std::string string_content(const Token& t);

// The tokens of `source`, ending with one Tok::End. Raises SemanticError ("Syntax error ...")
// for a character or literal the language does not have.
// `name`: the one messages cite the text by (SourceText). Where `execute` blocks were skipped is
// added to `skipped_execute` when given.
std::vector<Token> lex_model(std::string_view source, std::string_view name = {},
                             std::vector<Pos>* skipped_execute = nullptr);

// How a token is named in messages: 'x', ';', the number 3, the text "a", the end of the model.
std::string describe_token(const Token& t);

}  // namespace zelmar::platform::mod
