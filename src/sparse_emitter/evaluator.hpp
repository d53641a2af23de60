// ExpressionEvaluator: evaluates an expression node of the model AST under an iterator
// environment to an EvalResult (coefficient map, constant value).
//
// Dispatch is by node type: the handler of type T is the member "_eval_" + T, found in a static
// table built once (handler_table). A handler takes the node and an environment mapping (never
// None) and returns the pair; `eval` checks and normalises what it returns.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "shared_types/eval_result.hpp"
#include "shared_types/value.hpp"

namespace zelmar::sparse_emitter {

class SciPyCSCCodeGenerator;

class ExpressionEvaluator {
 public:
  // A node handler: (node, environment mapping) -> pair.
  using Handler = EvalResult (ExpressionEvaluator::*)(const Value& expr, const Value& env);

  // The value part of an index evaluation pair (or `idx` itself when it is no pair).
  static Value _extract_index_value(const Value& idx);

  EvalResult _eval_tuple_literal(const Value& expr, const Value& env);

  // Keeps `parent` as a non-owning back reference; the generator owns the evaluator.
  explicit ExpressionEvaluator(SciPyCSCCodeGenerator& parent) : parent(parent) {}
  ExpressionEvaluator(const ExpressionEvaluator&) = delete;
  ExpressionEvaluator& operator=(const ExpressionEvaluator&) = delete;

  EvalResult _eval_minl(const Value& expr, const Value& env);
  EvalResult _eval_maxl(const Value& expr, const Value& env);

  // Entry: `expr` must be a mapping, `env` a mapping or None (None means an empty environment).
  EvalResult eval(const Value& expr, const Value& env = Value());

  // Types without a handler: "number_literal_index" and "string_literal" give their value,
  // anything else raises NotImplementedError.
  EvalResult _handle_literal_fallback(const std::string& t, const Value& expr, const Value& env);
  // implies(A, B) as a new node or(not(A), B) that shares A and B.
  Value _rewrite_implies(const Value& expr);
  // The handler of node type `t`, or nullptr.
  Handler _get_handler(const std::string& t) const;

  EvalResult _eval_boolean_literal(const Value& expr, const Value& env);
  EvalResult _eval_conditional(const Value& expr, const Value& env);
  EvalResult _eval_field_access(const Value& expr, const Value& env);
  EvalResult _resolve_tuple_field_access_by_index(const Value& base, const std::string& field,
                                                  const Value& tuple_val);
  // Tuple type name of the set that loop variable `iterator_name` runs over, or None.
  Value _find_tuple_type_for_iterator(const std::string& iterator_name);
  EvalResult _eval_number(const Value& expr, const Value& env);
  EvalResult _eval_name(const Value& expr, const Value& env);
  EvalResult _eval_indexed_name(const Value& expr, const Value& env);
  // The rest of _eval_indexed_name once the index values are known (and remapped): the look-up
  // through the installed resolution and what its answer means.
  EvalResult _finish_indexed_name(const Value& expr, const Value& env, const Value& name,
                                  std::vector<Value> remapped);
  // One index node of an indexed name; both arguments must be mappings.
  EvalResult _eval_index_expr(const Value& dim_expr, const Value& env);
  EvalResult _handle_tuple_indexed(const Value& expr, const Value& indices);
  EvalResult _eval_name_reference_index(const Value& expr, const Value& env);
  EvalResult _eval_binop(const Value& expr, const Value& env);
  EvalResult _handle_binop_add(const Value& left, const Value& right, const Value& env);
  EvalResult _handle_binop_sub(const Value& left, const Value& right, const Value& env);
  EvalResult _handle_binop_mul(const Value& left, const Value& right, const Value& env);
  EvalResult _handle_binop_div(const Value& left, const Value& right, const Value& env);
  EvalResult _handle_binop_cmp(const Value& left, const Value& right, const std::string& op,
                               const Value& env);
  // One operand of a comparison. An element of an array of tuples is held as a record (field
  // name -> value, in field order); it is accepted here and compared as the tuple of its fields.
  EvalResult _eval_comparison_operand(const Value& operand, const Value& env);
  EvalResult _eval_uminus(const Value& expr, const Value& env);
  EvalResult _eval_sum(const Value& expr, const Value& env);
  bool _sum_index_constraint_satisfied(const Value& expr, const Value& env2);
  EvalResult _eval_parenthesized_expression(const Value& expr, const Value& env);
  EvalResult _eval_not(const Value& expr, const Value& env);
  EvalResult _eval_and(const Value& expr, const Value& env);
  EvalResult _eval_or(const Value& expr, const Value& env);

  // Node type -> handler, built once.
  static const std::unordered_map<std::string, Handler>& handler_table();

  // The generator this evaluator serves.
  SciPyCSCCodeGenerator& parent;

 private:
  // Depth of field-access evaluations (and comparison operands) in progress: while it is above 0,
  // `eval` accepts a mapping as the value of a pair (a tuple held as a record of fields).
  int _field_access_depth = 0;
  friend class FieldAccessWindow;
};

// Opens the window in which records are accepted for the lifetime of the object (closed again on
// every exit).
class FieldAccessWindow {
 public:
  explicit FieldAccessWindow(ExpressionEvaluator& ev) : ev_(ev) { ++ev_._field_access_depth; }
  ~FieldAccessWindow() { --ev_._field_access_depth; }
  FieldAccessWindow(const FieldAccessWindow&) = delete;
  FieldAccessWindow& operator=(const FieldAccessWindow&) = delete;

 private:
  ExpressionEvaluator& ev_;
};

}  // namespace zelmar::sparse_emitter
