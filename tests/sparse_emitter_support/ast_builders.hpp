// Compact builders for the model AST nodes that the SciPy back end's tests hand to a generator
// (expressions, iterators, declarations, whole models), and a reader of the error a call raises.
#pragma once

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "shared_types/errors.hpp"
#include "shared_types/value.hpp"
#include "support/error_text.hpp"

namespace zelmar::sparse_emitter::test_support {

using KV = std::pair<Value, Value>;

// The dict builders below all end here, so a key in a node is spelled exactly as its builder
// writes it. The "type" entry tells node kinds apart; the other keys depend on the kind.
inline Value node(std::initializer_list<KV> kv) { return Value::dict(kv); }
inline Value list(std::vector<Value> v) { return Value::list(std::move(v)); }
inline Value tup(std::vector<Value> v) { return Value::tuple(std::move(v)); }

// Expressions.
inline Value num(Value v) { return node({{"type", "number"}, {"value", v}}); }
// Holds its text under "value", just as name() does, so str_lit("a") and name("a") differ in
// nothing but "type".
inline Value str_lit(const std::string& s) {
  return node({{"type", "string_literal"}, {"value", s}});
}
inline Value bool_lit(bool b) { return node({{"type", "boolean_literal"}, {"value", b}}); }
inline Value name(const std::string& id) { return node({{"type", "name"}, {"value", id}}); }
// A binop node without the type the compiler core gives comparisons.
inline Value untyped_bin(const std::string& op, Value l, Value r) {
  return node({{"type", "binop"}, {"op", op}, {"left", l}, {"right", r}});
}
// A binop node; a comparison carries sem_type "boolean", as the compiler core leaves it.
inline Value bin(const std::string& op, Value l, Value r) {
  // The operands are moved into the plain node first, and the type is added to the finished node
  // afterwards.
  Value n = untyped_bin(op, std::move(l), std::move(r));
  // The operator must match one of these six spellings exactly. For example, bin("<=", name("x"),
  // num(3)) gains sem_type "boolean", while bin("+", name("x"), num(3)) comes back just as
  // untyped_bin made it.
  if (op == "==" || op == "!=" || op == "<" || op == ">" || op == "<=" || op == ">=")
    n.set("sem_type", "boolean");
  return n;
}
// The identifier goes under "name" here, not under "value" as in name(); code that reads both
// kinds has to pick the key by "type".
inline Value ref(const std::string& id) {
  return node({{"type", "name_reference_index"}, {"name", id}});
}
inline Value lit_idx(Value v) { return node({{"type", "number_literal_index"}, {"value", v}}); }
// Dimensions keep the order given, one node per subscript: idx("x", {ref("i"), lit_idx(1)}) holds
// a name reference and then a literal index. An empty vector still writes the key, with an empty
// list.
inline Value idx(const std::string& n, std::vector<Value> dims) {
  return node({{"type", "indexed_name"}, {"name", n}, {"dimensions", list(std::move(dims))}});
}
inline Value paren(Value e) {
  return node({{"type", "parenthesized_expression"}, {"expression", e}});
}
// The operand stays a nested node, so neg(num(3)) is a uminus around the number 3 and not a number
// node holding -3.
inline Value neg(Value e) { return node({{"type", "uminus"}, {"value", e}}); }
// The trailing underscore is needed here and on the next two builders, because not, and, and or
// are operator tokens in C++ and cannot name a function.
inline Value not_(Value e) { return node({{"type", "not"}, {"value", e}}); }
inline Value and_(Value l, Value r) { return node({{"type", "and"}, {"left", l}, {"right", r}}); }
inline Value or_(Value l, Value r) { return node({{"type", "or"}, {"left", l}, {"right", r}}); }
inline Value implies(Value l, Value r) {
  return node({{"type", "implies"}, {"left", l}, {"right", r}});
}
inline Value cond(Value c, Value t, Value e) {
  return node({{"type", "conditional"}, {"condition", c}, {"then", t}, {"else", e}});
}
inline Value tuple_lit(std::vector<Value> elems) {
  return node({{"type", "tuple_literal"}, {"elements", list(std::move(elems))}});
}
// The base is a node, so accesses can nest, while the field is stored as plain text.
inline Value field(Value base, const std::string& f) {
  return node({{"type", "field_access"}, {"base", base}, {"field", f}});
}
inline Value minl(std::vector<Value> args) {
  return node({{"type", "minl"}, {"args", list(std::move(args))}});
}
inline Value maxl(std::vector<Value> args) {
  return node({{"type", "maxl"}, {"args", list(std::move(args))}});
}

// Iterators and ranges.
inline Value range_spec(Value s, Value e) {
  // Has the same bounds as range_index() under another "type"; the two are not interchangeable for
  // code that switches on the type.
  return node({{"type", "range_specifier"}, {"start", s}, {"end", e}});
}
inline Value named_range(const std::string& n) {
  return node({{"type", "named_range"}, {"name", n}});
}
inline Value named_set(const std::string& n) { return node({{"type", "named_set"}, {"name", n}}); }
// This node carries no "type" key, unlike the expressions. iter("i", range_spec(num(1), num(3)))
// gives "iterator" as the text "i" and "range" as the nested range node.
inline Value iter(const std::string& var, Value range) {
  return node({{"iterator", var}, {"range", range}});
}
inline Value sum(std::vector<Value> iterators, Value body, const Value& filter = Value()) {
  Value n =
      node({{"type", "sum"}, {"iterators", list(std::move(iterators))}, {"expression", body}});
  // Without a filter the key is absent, not present with a None value, so a reader can test for
  // the key itself.
  if (!filter.is_none()) n.set("index_constraint", filter);
  return n;
}
// Shaped like a binop but typed "constraint", and it gets no sem_type whatever the operator is.
inline Value constraint(const std::string& op, Value l, Value r) {
  return node({{"type", "constraint"}, {"op", op}, {"left", l}, {"right", r}});
}

// Declarations and their dimensions.
inline Value range_index(Value s, Value e) {
  return node({{"type", "range_index"}, {"start", s}, {"end", e}});
}
// Holds the name alone, so code given this form has to find the bounds elsewhere, for instance in
// a range_decl() of the same name.
inline Value range_dim(const std::string& n) {
  return node({{"type", "named_range_dimension"}, {"name", n}});
}
// A named range dimension that also carries the range's bounds.
inline Value range_dim(const std::string& n, Value start, Value end) {
  return node({{"type", "named_range_dimension"}, {"name", n}, {"start", start}, {"end", end}});
}
inline Value set_dim(const std::string& n) {
  return node({{"type", "named_set_dimension"}, {"name", n}});
}
// A scalar variable; `var_type` None leaves the key out.
inline Value dvar(const std::string& n, const Value& var_type = Value("float")) {
  // Leaving the argument out gives var_type "float"; a node without the key needs an explicit
  // Value().
  Value d = node({{"type", "dvar"}, {"name", n}});
  if (!var_type.is_none()) d.set("var_type", var_type);
  return d;
}
inline Value dvar_indexed(const std::string& n, std::vector<Value> dims,
                          const Value& var_type = Value("float")) {
  // The dimensions are declaration nodes such as range_index(), range_dim() or set_dim(), where
  // idx() takes subscript nodes.
  Value d = node({{"type", "dvar_indexed"}, {"name", n}, {"dimensions", list(std::move(dims))}});
  if (!var_type.is_none()) d.set("var_type", var_type);
  return d;
}
// Records the name and shape but no data, in contrast to param_inline_indexed(), whose node has
// the data under "value".
inline Value param_ext(const std::string& n, std::vector<Value> dims) {
  return node(
      {{"type", "parameter_external_indexed"}, {"name", n}, {"dimensions", list(std::move(dims))}});
}
inline Value param_inline(const std::string& n, Value v) {
  return node({{"type", "parameter_inline"}, {"name", n}, {"value", v}});
}
// The value is stored as passed and is not compared with the dimensions, so the caller keeps the
// two in step.
inline Value param_inline_indexed(const std::string& n, std::vector<Value> dims, Value v) {
  return node({{"type", "parameter_inline_indexed"},
               {"name", n},
               {"dimensions", list(std::move(dims))},
               {"value", v}});
}
inline Value range_decl(const std::string& n, Value s, Value e) {
  return node({{"type", "range_declaration_inline"}, {"name", n}, {"start", s}, {"end", e}});
}
// A set declared with its elements; `value` None leaves the key out.
inline Value typed_set(const std::string& n, const Value& value = Value()) {
  // Starts from the bare name, so a set declared without elements differs from one whose value is
  // an empty list.
  Value d = node({{"type", "typed_set"}, {"name", n}});
  if (!value.is_none()) d.set("value", value);
  return d;
}
inline Value tuple_set(const std::string& n) {
  return node({{"type", "set_of_tuples_external"}, {"name", n}});
}
// A declaration of node type `kind` that holds only a name.
inline Value set_decl(const std::string& kind, const std::string& n) {
  // The kind becomes the "type" unchecked, so a misspelled one still builds a node.
  return node({{"type", kind}, {"name", n}});
}

// A model AST: declarations, objective (sense, expression) and constraints.
inline Value model(Value declarations, const std::string& sense = "minimize",
                   Value expression = num(0), Value constraints = list({})) {
  // The sense serves as the objective's "type". With the defaults, model(list({dvar("x")}))
  // minimizes the number 0 under an empty constraint list. Declarations and constraints must
  // already be list values, as nothing wraps them here.
  return node({{"declarations", declarations},
               {"objective", node({{"type", sense}, {"expression", expression}})},
               {"constraints", constraints}});
}

using ::zelmar::testing::error_of;

}  // namespace zelmar::sparse_emitter::test_support
