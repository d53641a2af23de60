// Internals of the literal reader: a tokenizer and a syntax checker for Python 3.11 expressions,
// so that text which is not Python is told apart (SyntaxError) from Python code that is not a
// literal (ValueError), as ast.literal_eval tells them apart. Only literal nodes keep their
// content; every other node keeps its class name and line.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shared_types/value.hpp"

namespace zelmar::literal {

enum class TokType : std::uint8_t { Name, Number, String, Op, Newline, Indent, Dedent, EndMarker };

struct Token {
  TokType type;
  std::string_view text;  // into the tokenized source
  int line;               // 1-based
  int col;                // 0-based, in bytes
  int level;              // bracket depth in front of the token
};

// A tokenizer failure. `at_eof` marks the end of input inside brackets (or after a line
// continuation), which Python reports only once the parser asks for that token.
struct TokError {
  std::string kind = "SyntaxError";  // or "IndentationError"
  std::string message;
  int line = 1;
  int offset = 1;
  bool at_eof = false;
  bool lazy = false;     // reported only when the parser reaches it (see literal_reader.cpp)
  int bracket_line = 0;  // for at_eof inside brackets: line of the open bracket
};

// The tokens of a source up to its end marker or up to the first tokenizer failure.
struct TokenStream {
  std::vector<Token> tokens;
  std::optional<TokError> error;  // the failure that follows tokens.back()
};

// Tokenizes Python source (newlines already "\n").
TokenStream tokenize(std::string_view source);

// A failure found by the parser (or by a string literal's decoding) at a token.
struct ParseFail {
  std::string message;
  std::size_t token;  // index of the token where the parser gave up
  int line;
  bool specialized = false;  // a precise message rather than the generic "invalid syntax"
  std::string kind = "SyntaxError";
};

// Tokenizer failure reached by the parser (it asked for the token after the last good one).
struct TokFailReached {};

enum class NodeKind : std::uint8_t {
  Constant,
  Tuple,
  List,
  Set,
  Dict,
  UnaryOp,
  BinOp,
  Call,
  Name,
  Other
};
enum class ConstKind : std::uint8_t {
  Int,
  Float,
  Complex,
  Str,
  Bytes,
  None,
  True,
  False,
  Ellipsis
};

struct Node {
  NodeKind kind = NodeKind::Other;
  const char* cls = "expr";  // Python's ast class name
  int line = 1;
  // Constants.
  ConstKind ckind = ConstKind::None;
  std::uint64_t int_mag = 0;  // Int: magnitude, when !int_big
  bool int_big = false;       // Int: beyond 64 bits
  double real = 0.0;          // Float (and Complex's imaginary part)
  std::string str;            // Str
  // UnaryOp: '+', '-', '~', '!' (not). BinOp: '+', '-', or '?' for the others.
  char op = 0;
  int a = -1, b = -1;           // UnaryOp operand; BinOp left and right
  std::vector<int> elts;        // Tuple, List, Set elements; Dict keys (-1 for **)
  std::vector<int> values;      // Dict values
  bool empty_set_call = false;  // Call: set() with no arguments
  std::string unsupported;      // a literal Python reads but this reader cannot hold, and why
  bool paren = false;           // written in parentheses
  int height = 1;               // of the subtree this node heads (a leaf: 1)
};

// Python's parser gives up (MemoryError) when its stack passes this budget; a sign, "not" or
// "else" costs 1, "**" and "lambda" 2, a call or subscript 24, parentheses 28, a list, dict or
// set display 29. Python then builds its syntax tree under the recursion limit: a tree taller
// than kMaxTreeHeight (as at the top level of a script) is refused with RecursionError.
constexpr int kParserBudget = 5975;
constexpr int kMaxTreeHeight = 2990;

// Parses tokens as an eval-mode expression (or, for f-string parts, as star_expressions). Nodes
// go into `nodes`; returns the root. Throws ParseFail, TokFailReached, MemoryError.
int parse_tokens(const TokenStream& ts, std::vector<Node>& nodes, bool fstring_part);

// Decodes the string tokens of one concatenation into `node` (Constant Str/Bytes, or Other
// "JoinedStr" when an f-string takes part); f-string expressions are syntax checked. Throws
// ParseFail (at token `first`) for the errors Python's parser raises.
void decode_strings(const TokenStream& ts, std::size_t first, std::size_t last, Node& node);

// Checks one f-string replacement expression's text as Python does (parsed as "(text)");
// failures come back as ParseFail with Python's "f-string: " messages.
void check_fstring_expression(std::string_view text, std::size_t token, int line);

}  // namespace zelmar::literal
