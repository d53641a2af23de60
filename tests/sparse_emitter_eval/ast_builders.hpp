// Compact builders for model AST nodes, declarations and generators used by the evaluator and
// name-resolution tests, plus assertions on evaluation pairs and error texts.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "shared_types/errors.hpp"
#include "shared_types/pytext.hpp"
#include "shared_types/value.hpp"
#include "sparse_emitter/sparse_emitter.hpp"

namespace zelmar::sparse_emitter::test {

using KV = std::pair<Value, Value>;

// Most nodes name their kind under "type"; iterators and the model root have no such entry.
inline Value node(std::initializer_list<KV> kv) { return Value::dict(kv); }
// This and `tup` make plain values, not AST nodes; `tuple_lit` is the one that builds an
// expression.
inline Value list(std::vector<Value> v) { return Value::list(std::move(v)); }
inline Value tup(std::vector<Value> v) { return Value::tuple(std::move(v)); }

// Expressions.
inline Value num(Value v) { return node({{"type", "number"}, {"value", v}}); }
inline Value str_lit(const std::string& s) { return node({{"type", "string_literal"}, {"value", s}}); }
inline Value bool_lit(bool b) { return node({{"type", "boolean_literal"}, {"value", b}}); }
inline Value name(const std::string& id) { return node({{"type", "name"}, {"value", id}}); }
// Comparisons also carry a "sem_type" of boolean, as in bin("<", l, r), while arithmetic such as
// bin("+", l, r) has no such entry.
inline Value bin(const std::string& op, Value l, Value r) {
  bool cmp = op == "==" || op == "!=" || op == "<" || op == ">" || op == "<=" || op == ">=";
  Value n = node({{"type", "binop"}, {"op", op}, {"left", l}, {"right", r}});
  if (cmp) n.set("sem_type", "boolean");
  return n;
}
// A name in index position is a different node from `name`: another type, and the identifier sits
// under "name" instead of "value".
inline Value ref(const std::string& id) { return node({{"type", "name_reference_index"}, {"name", id}}); }
// The index counterpart of `num`, for a literal between brackets.
inline Value lit_idx(Value v) { return node({{"type", "number_literal_index"}, {"value", v}}); }
// The dimensions are index nodes, one per bracket: idx("q", {ref("s"), lit_idx(1)}) stands for
// q[s][1].
inline Value idx(const std::string& n, std::vector<Value> dims) {
  return node({{"type", "indexed_name"}, {"name", n}, {"dimensions", list(std::move(dims))}});
}
inline Value paren(Value e) { return node({{"type", "parenthesized_expression"}, {"expression", e}}); }
// The operand is under "value", as in `not_`, whereas `paren` keeps its operand under
// "expression".
inline Value neg(Value e) { return node({{"type", "uminus"}, {"value", e}}); }
// The trailing underscore is needed because not, and, or are reserved words in C++.
inline Value not_(Value e) { return node({{"type", "not"}, {"value", e}}); }
inline Value and_(Value l, Value r) { return node({{"type", "and"}, {"left", l}, {"right", r}}); }
inline Value or_(Value l, Value r) { return node({{"type", "or"}, {"left", l}, {"right", r}}); }
inline Value implies(Value l, Value r) { return node({{"type", "implies"}, {"left", l}, {"right", r}}); }
inline Value cond(Value c, Value t, Value e) {
  return node({{"type", "conditional"}, {"condition", c}, {"then", t}, {"else", e}});
}
// The elements are expression nodes still to be evaluated, unlike the ready values inside `tup`.
inline Value tuple_lit(std::vector<Value> elems) {
  return node({{"type", "tuple_literal"}, {"elements", list(std::move(elems))}});
}
inline Value field(Value base, const std::string& f) {
  return node({{"type", "field_access"}, {"base", base}, {"field", f}});
}
inline Value minl(std::vector<Value> args) { return node({{"type", "minl"}, {"args", list(std::move(args))}}); }
inline Value maxl(std::vector<Value> args) { return node({{"type", "maxl"}, {"args", list(std::move(args))}}); }

// Iterators and ranges.
inline Value range_spec(Value s, Value e) { return node({{"type", "range_specifier"}, {"start", s}, {"end", e}}); }
// For the range of an iterator; a declaration's dimension uses `range_dim` or `set_dim`, whose
// node types differ.
inline Value named_range(const std::string& n) { return node({{"type", "named_range"}, {"name", n}}); }
inline Value named_set(const std::string& n) { return node({{"type", "named_set"}, {"name", n}}); }
inline Value iter(const std::string& var, Value range) { return node({{"iterator", var}, {"range", range}}); }
// `iterators` takes nodes made by `iter`. Leaving `filter` as None omits the "index_constraint"
// entry altogether instead of storing None in it.
inline Value sum(std::vector<Value> iterators, Value body, Value filter = Value()) {
  Value n = node({{"type", "sum"}, {"iterators", list(std::move(iterators))}, {"expression", body}});
  if (!filter.is_none()) n.set("index_constraint", filter);
  return n;
}

// Declarations.
inline Value range_index(Value s, Value e) { return node({{"type", "range_index"}, {"start", s}, {"end", e}}); }
inline Value range_dim(const std::string& n) { return node({{"type", "named_range_dimension"}, {"name", n}}); }
inline Value set_dim(const std::string& n) { return node({{"type", "named_set_dimension"}, {"name", n}}); }
inline Value dvar(const std::string& n) { return node({{"type", "dvar"}, {"name", n}, {"var_type", "float"}}); }
inline Value dvar_indexed(const std::string& n, std::vector<Value> dims) {
  return node({{"type", "dvar_indexed"}, {"name", n}, {"var_type", "float"}, {"dimensions", list(std::move(dims))}});
}
// Carries no "value" entry, unlike the inline forms below; the values have to come from the data.
inline Value param_ext(const std::string& n, std::vector<Value> dims) {
  return node({{"type", "parameter_external_indexed"}, {"name", n}, {"dimensions", list(std::move(dims))}});
}
inline Value param_inline(const std::string& n, Value v) {
  return node({{"type", "parameter_inline"}, {"name", n}, {"value", v}});
}
inline Value param_inline_indexed(const std::string& n, std::vector<Value> dims, Value v) {
  return node({{"type", "parameter_inline_indexed"}, {"name", n}, {"dimensions", list(std::move(dims))}, {"value", v}});
}
// `s` and `e` are expression nodes, not bare numbers, so a bound can be a name or an operation:
// range_decl("r", num(1), name("n")) is 1..n.
inline Value range_decl(const std::string& n, Value s, Value e) {
  return node({{"type", "range_declaration_inline"}, {"name", n}, {"start", s}, {"end", e}});
}
// Without `v` the node has no "value" entry, which stands for a set whose members the model does
// not give.
inline Value typed_set(const std::string& n, Value v = Value()) {
  Value d = node({{"type", "typed_set"}, {"name", n}});
  if (!v.is_none()) d.set("value", v);
  return d;
}
// `kind` becomes the node's type unchanged, which allows set declarations that have no builder of
// their own.
inline Value set_decl(const std::string& kind, const std::string& n) { return node({{"type", kind}, {"name", n}}); }

// The objective is the constant 0 and there are no constraints, so the declarations are the only
// part that varies between tests.
inline Value model(std::vector<Value> decls) {
  return node({{"declarations", list(std::move(decls))},
               {"objective", node({{"type", "minimize"}, {"expression", num(0)}})},
               {"constraints", list({})}});
}

// A generator over `decls` and `data` with the given columns.
inline std::unique_ptr<SciPyCSCCodeGenerator> make_gen(std::vector<Value> decls, Value data = Value::dict(),
                                                       std::vector<std::string> columns = {}) {
  auto gen = std::make_unique<SciPyCSCCodeGenerator>(model(std::move(decls)), data);
  for (const auto& c : columns) {
    // The index is the size before the push, so the two containers stay in step: columns {"x",
    // "y"} give x index 0 and y index 1. Swapping this line with the next would shift each index
    // by one.
    gen->var_indices.set(c, static_cast<std::int64_t>(gen->var_names.size()));
    gen->var_names.push_back(c);
  }
  return gen;
}

// "Kind: message" of what `fn` raises, or "no error".
inline std::string error_of(const std::function<void()>& fn) {
  // Only PyError becomes text; any other exception goes on to the test framework and fails the
  // test.
  try {
    fn();
  } catch (const PyError& e) {
    return e.type_name() + ": " + e.what();
  }
  return "no error";
}

using Coefs = std::vector<std::pair<std::string, double>>;

// The pair equals (coefs in this order, value of the same kind and value). Floats compare exactly,
// the sign of zero included.
inline void expect_pair(const EvalResult& r, const Coefs& coefs, const Value& value,
                        const std::string& label = "") {
  SCOPED_TRACE(label);
  // Has to be an ASSERT: it leaves the function when the sizes differ, and so keeps coefs[i] below
  // within bounds.
  ASSERT_EQ(r.coef_dict.size(), coefs.size());
  std::size_t i = 0;
  for (const auto& [k, v] : r.coef_dict) {
    EXPECT_EQ(k, coefs[i].first);
    EXPECT_EQ(v, coefs[i].second) << k;
    // 0.0 == -0.0 holds, so the sign needs a comparison of its own.
    EXPECT_EQ(std::signbit(v), std::signbit(coefs[i].second)) << k;
    ++i;
  }
  // The kind is compared apart from the text, so an integer result cannot stand in for a float
  // one.
  EXPECT_EQ(std::string(r.value.type_name()), std::string(value.type_name()));
  // Comparing the printed forms also tells -0.0 from 0.0, which == on the numbers would not.
  EXPECT_EQ(py_repr(r.value), py_repr(value));
}

}  // namespace zelmar::sparse_emitter::test
