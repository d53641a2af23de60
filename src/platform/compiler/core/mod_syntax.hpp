// The syntax tree of a .mod file, as the parser reads it and before any name is resolved.
//
// Expressions live in one arena (`ModSyntax::exprs`) and refer to each other by index, so a tree
// of any shape is freed without recursion. The checker (model_analyzer) resolves names against
// the declarations and the data, evaluates what is known before solving and builds the model AST.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "shared_types/value.hpp"

namespace zelmar::platform::mod {

// A place in the model text: 1-based line and column (columns count code points).
struct Pos {
  int line = 0;
  int column = 0;
};

// Bounds on the work one model may cause, so that no input overflows the stack or runs away.
struct ModelLimits {
  int max_nesting = 200;  // brackets, unary operators and forall blocks inside each other
  // Height of an expression tree (a chain a + b + ... counts one level per operator, so this is
  // also the longest explicit sum). The passes that walk trees recurse, on a stack of
  // kLargeStackBytes (large_stack.hpp); the deepest, the back end's evaluator, takes about 2 KiB
  // a level optimised and 4 KiB unoptimised, so this height needs 400 to 800 MiB of it.
  int max_depth = 200000;
  std::size_t max_nodes = 4000000;          // model AST nodes, dexpr expansions included
  std::uint64_t max_eval_steps = 10000000;  // steps of evaluating initialisers over the data
};

using ExprId = std::int32_t;
inline constexpr ExprId NO_EXPR = -1;

enum class ExprKind : std::uint8_t {
  Number,         // literal: int or float as written
  String,         // text
  Bool,           // literal (true / false)
  Name,           // text: identifier
  Subscript,      // text: the indexed identifier; args: one index per position
  Field,          // args[0]: the tuple; text: field name
  Unary,          // op: Neg, Plus or Not; args[0]
  Binary,         // op; args[0], args[1]
  Chain,          // a op1 b op2 c: args[0..2], op (first) and op2 (second)
  Paren,          // args[0]
  Conditional,    // args: condition, then, else
  Call,           // text: function name; args
  Aggregate,      // text: "sum", "min" or "max"; iters; filter; args[0]: body
  TupleLiteral,   // args: components
  SetLiteral,     // args: elements
  Comprehension,  // args[0]: element; iters; filter
  ArrayLiteral,   // args: items (nested arrays are ArrayLiteral items)
};

enum class Op : std::uint8_t {
  None,
  Add,
  Sub,
  Mul,
  Div,
  IntDiv,
  Mod,
  Eq,
  Ne,
  Lt,
  Le,
  Gt,
  Ge,
  And,
  Or,
  Implies,
  Neg,
  Plus,
  Not,
};

// Whether `op` compares two values.
inline bool is_comparison(Op op) { return op >= Op::Eq && op <= Op::Ge; }
// The operator's text as written in the model ("==", "&&", "div", ...).
const char* op_text(Op op);

// What a loop variable ranges over: `lo..hi` or a declared range or set by name.
struct Domain {
  enum class Kind : std::uint8_t { Interval, Named } kind = Kind::Named;
  Pos pos;
  ExprId lo = NO_EXPR;
  ExprId hi = NO_EXPR;
  std::string name;
};

// One loop variable, `i in D` (`i, j in D` gives two iterators over the same domain).
struct Iterator {
  std::string name;
  Pos pos;
  Domain domain;
};

struct Expr {
  ExprKind kind = ExprKind::Number;
  Op op = Op::None;
  Op op2 = Op::None;
  Pos pos;        // the operator, name or literal
  Pos start;      // where the whole expression begins (its left operand for a binary one)
  int depth = 1;  // height of the subtree, for the nesting limit
  std::string text;
  Value literal;
  std::vector<ExprId> args;
  std::vector<Iterator> iters;
  ExprId filter = NO_EXPR;
};

// A type as written in a declaration: int, float, string, boolean (with a trailing '+' for the
// non-negative kinds) or the name of a tuple type.
struct TypeRef {
  enum class Base : std::uint8_t { Int, Float, String, Boolean, Named } base = Base::Int;
  bool plus = false;
  std::string name;  // Named: the tuple type's name
  Pos pos;
};

// One bracket of an indexed declaration: `[I]`, `[1..n]`, `[i in I]`, `[i in 1..n]`.
struct DimSpec {
  std::string index_name;  // empty unless written `i in ...`
  Pos index_pos;
  Domain domain;
};

struct TupleField {
  TypeRef type;
  std::string name;
  Pos pos;
};

// A declaration of the model, in the order written.
struct Decl {
  enum class Kind : std::uint8_t { TupleType, Range, Param, Set, Dvar, Dexpr } kind;
  Pos pos;  // first token
  std::string name;
  Pos name_pos;
  TypeRef type;                    // Param, Dvar, Dexpr; Set: the element type
  std::vector<DimSpec> dims;       // Param, Dvar, Dexpr
  std::vector<TupleField> fields;  // TupleType
  // Initialiser: none (`int n;`), `= ...` (external) or an expression.
  enum class Init : std::uint8_t { None, External, Expr } init = Init::None;
  ExprId init_expr = NO_EXPR;  // Param, Set, Dexpr; Range: unused
  Pos init_pos;
  ExprId lo = NO_EXPR;  // Range bounds (Init::Expr); Dvar `in lo..hi`
  ExprId hi = NO_EXPR;
  Pos bounds_pos;
  bool after_model = false;  // written after the objective or the constraints
};

// One statement of the constraints block.
struct Stmt {
  enum class Kind : std::uint8_t { Constraint, Forall } kind = Kind::Constraint;
  Pos pos;
  std::string label;  // empty: no label
  Pos label_pos;
  ExprId expr = NO_EXPR;        // Constraint
  std::vector<Iterator> iters;  // Forall
  ExprId filter = NO_EXPR;      // Forall
  std::vector<Stmt> body;       // Forall
};

struct Objective {
  bool maximize = false;
  Pos pos;
  ExprId expr = NO_EXPR;
};

// The model in the order written: declarations, the objective and the constraint blocks
// interleaved as they stand.
struct Item {
  enum class Kind : std::uint8_t { Decl, Objective, Constraints } kind;
  std::size_t index;  // into decls, objectives or blocks
};

struct ModSyntax {
  std::vector<Expr> exprs;
  std::vector<Decl> decls;
  std::vector<Objective> objectives;
  std::vector<std::vector<Stmt>> blocks;  // one per `subject to { ... }`
  std::vector<Pos> block_pos;
  std::vector<Item> items;
  std::vector<Pos> execute_blocks;  // where `execute` blocks stand (skipped: they are scripts)

  const Expr& at(ExprId id) const { return exprs[static_cast<std::size_t>(id)]; }
};

}  // namespace zelmar::platform::mod
