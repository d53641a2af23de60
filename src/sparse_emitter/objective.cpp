// The objective vector c (minimisation form) and the objective's constant part.
//
// A sum that is the whole objective, or a direct operand of its top binary operation, is expanded
// term by term (with a comment showing it); everything else is evaluated whole by the evaluator.
// Every coefficient must land on a column and every constant must be a number (or a numeral
// text): a term that was dropped would change the optimum, and a constant that was dropped would
// change the reported objective value, without a word.
#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "shared_types/pytext.hpp"
#include "shared_types/refusal_text.hpp"
#include "shared_types/source_pos.hpp"
#include "sparse_emitter/big_blocks.hpp"
#include "sparse_emitter/eval_support.hpp"
#include "sparse_emitter/iteration.hpp"
#include "sparse_emitter/linear_sum_plan.hpp"
#include "sparse_emitter/lookup_caches.hpp"
#include "sparse_emitter/sparse_emitter.hpp"

namespace zelmar::sparse_emitter {

namespace {

bool is_type(const Value& v, const char* type) {
  return v.is_dict() && is_text(v.get("type"), type);
}

// The constant part of an evaluation as a float, converted as Python's float() converts it (a
// number, or a text holding one). Anything else is a model error, except in a model without
// columns: its objective is reported by the script driver's short cut, which checks the constant
// itself.
double objective_number(const SciPyCSCCodeGenerator& gen, const Value& value) {
  if (value.is_number()) return value.as_float();
  if (value.is_str()) {
    try {
      return py_float_of_text(value.as_str());
    } catch (const ValueError&) {
    }
  }
  if (gen.var_names.empty()) return 0.0;
  throw SemanticError("Semantic Error: Cannot compute the constant part of the objective: " +
                      py_repr(value) + " is not a number");
}

// "i in range(S, E + 1)" or "j in J" for one iterator of a sum's comment.
std::string iterator_text(SciPyCSCCodeGenerator& gen, const Value& iterator) {
  const std::string var = printed(iterator.at("iterator"));
  const Value& range = iterator.at("range");
  if (is_text(range.at("type"), "range_specifier")) {
    auto bound = [&](const char* key) {
      Value node = field_or_none(range, key);
      return node.is_dict() ? gen._emit_symbolic_expr(node) : printed(node);
    };
    return var + " in range(" + bound("start") + ", " + bound("end") + " + 1)";
  }
  return var + " in " + printed(range.at("name"));
}

// Adds factor times every coefficient of `coefs` into `vec` at its column: the column of the name,
// else of the tuple-indexed name written in another text form. A name that denotes no column is
// an error (the resolver's "Variable '...' not found in environment.").
void add_objective_coefficients(SciPyCSCCodeGenerator& gen, const CoefMap& coefs,
                                std::vector<double>& vec, double factor) {
  for (const auto& [name, coef] : coefs) {
    std::int64_t column;
    if (const std::int64_t* pos = gen.var_indices.find(name)) {
      column = *pos;
    } else {
      std::optional<std::int64_t> resolved = gen._resolve_tuple_index_varname(name);
      if (!resolved) throw SemanticError("Variable '" + name + "' not found in environment.");
      column = *resolved;
    }
    if (column < 0 || static_cast<std::size_t>(column) >= vec.size())
      throw IndexError("list index out of range");
    vec[static_cast<std::size_t>(column)] += factor * coef;
  }
}

}  // namespace

namespace {

// Whether the accumulation of the objective stopped at a condition over decision variables: a
// comparison it cannot make a constant, or a comparison (or and/or) with a sum as an operand.
bool condition_met(const std::string& what) {
  if (what.rfind("Non-ground boolean", 0) == 0 || what.rfind("Non-numeric comparison", 0) == 0)
    return true;
  for (const char* context : {"binop-with-sum: ", "objective binop: "}) {
    const std::string prefix = std::string("Semantic Error: Unsupported operator in ") + context;
    if (what.rfind(prefix, 0) != 0) continue;
    const std::string op = what.substr(prefix.size());
    for (const char* cmp : {"==", "!=", "<=", ">=", "<", ">", "&&", "||", "and", "or"})
      if (op == cmp || op == std::string("'") + cmp + "'") return true;
  }
  return false;
}

}  // namespace

void SciPyCSCCodeGenerator::_build_objective() {
  BuildScope build_scope(*this);
  _add_code_line("# Objective vector c");
  std::vector<double> vec;
  reserve_more(vec, var_names.size());
  vec.resize(var_names.size(), 0.0);
  const Value& objective = ast.at("objective");
  const Value& type = objective.at("type");
  const Value& expression = objective.at("expression");
  obj_const_offset = 0.0;
  _objective_conditions = false;
  // A fault of the objective's terms or coefficients is shown at the objective.
  lowering_node(objective, [&] {
    ExpansionContext context(*this, "the objective");
    try {
      _accumulate_objective(expression, vec);
    } catch (const SemanticError& e) {
      // A condition over decision variables (`(q[k] <= 1)`, a count) stands in the objective as
      // its truth column, which only a constraint build can make: the objective is read there,
      // after the constraints (lower_objective_conditions).
      const std::string what = e.what();
      if (!condition_met(what)) throw;
      _objective_conditions = true;
      std::fill(vec.begin(), vec.end(), 0.0);
      obj_const_offset = 0.0;
    }
    for (std::size_t k = 0; k < vec.size(); ++k) {
      // linprog refuses a non-finite objective vector; the data that made it is the fault.
      if (!std::isfinite(vec[k]))
        throw SemanticError(
            refusal_text::coefficient_out_of_range("the objective", var_names[k], vec[k]));
    }
  });
  if (is_text(type, "maximize"))
    for (double& entry : vec) entry = -entry;
  c = std::move(vec);
  LookupCaches& caches = lookup_caches(*this);
  if (caches.final_column_lines && indent_level == 0) {
    // Written when the script is joined, from the program's vector as the constraint build
    // leaves it (given back once written, as the triplet lists are, unless the program is kept).
    caches.c_joined = true;
    add_joined_line(
        *this,
        [this](std::string& out) {
          out += "c = ";
          append_float_list(out, lowered->col_cost);
          if (!program_as_data) std::vector<double>().swap(lowered->col_cost);
        },
        16 + 26 * c.size());
    _add_code_line("objective_offset = " + float_literal(obj_const_offset));
    return;
  }
  std::string line = "c = ";
  append_float_list(line, c);
  caches.c_line = scipy_code_lines.size();
  caches.c_line_size = line.size() + _indent().size();
  caches.c_written = c;
  _add_code_line(std::move(line));
  _add_code_line("objective_offset = " + float_literal(obj_const_offset));
}

void SciPyCSCCodeGenerator::_accumulate_objective(const Value& expr, std::vector<double>& vec) {
  if (is_type(expr, "sum")) {
    _accumulate_objective_sum(expr, vec, 1.0);
    return;
  }
  if (is_type(expr, "binop")) {
    _accumulate_objective_binop(expr, vec);
    return;
  }
  EvalResult r = _eval_expr(expr);
  add_objective_coefficients(*this, r.coef_dict, vec, 1.0);
  obj_const_offset += objective_number(*this, r.value);
}

void SciPyCSCCodeGenerator::_accumulate_objective_sum(const Value& expr, std::vector<double>& vec,
                                                      double sign) {
  const Value& iterators = expr.at("iterators");
  Value naming = Value::dict();
  std::string ranges;
  bool first = true;
  for (const Value& iterator : iterators.items()) {
    naming.set(iterator.at("iterator"), iterator.at("iterator"));
    if (!first) ranges += ", ";
    first = false;
    ranges += iterator_text(*this, iterator);
  }
  const Value& body = expr.at("expression");
  _add_code_line("# Symbolic objective: sum(" + _emit_python_expr(body, naming) + " for " + ranges +
                 ")");

  // A sum the compiled plan covers gives the same terms at once (applied only when every column
  // is in range, as the term-by-term way below would find them).
  PlannedTerms planned;
  if (plan_sum_terms(*this, expr, Value::dict(), planned)) {
    bool in_range = true;
    for (const auto& term : planned.coefs) {
      const std::int64_t column = planned.column(term.entry, var_indices);
      in_range = in_range && column >= 0 && static_cast<std::size_t>(column) < vec.size();
    }
    if (in_range) {
      for (const auto& [entry, coef] : planned.coefs)
        vec[static_cast<std::size_t>(planned.column(entry, var_indices))] += sign * coef;
      for (double constant : planned.constants) obj_const_offset += sign * constant;
      return;
    }
  }

  // The evaluator's own test of an index condition, so that a sum means the same here as inside
  // any expression: a condition that cannot be decided is an error, never a term let through.
  if (!_expr_evaluator) _expr_evaluator = std::make_unique<ExpressionEvaluator>(*this);
  ExpressionEvaluator& evaluator = *_expr_evaluator;
  const bool filtered = !field_or_none(expr, "index_constraint").is_none();
  for_each_index_combination(
      *this, iterators, Value::dict(), [&](const Value& env, const std::vector<Value>&) {
        if (filtered && !evaluator._sum_index_constraint_satisfied(expr, env)) return;
        EvalResult term = _eval_expr(body, env);
        add_objective_coefficients(*this, term.coef_dict, vec, sign);
        obj_const_offset += sign * objective_number(*this, term.value);
      });
}

void SciPyCSCCodeGenerator::_accumulate_objective_binop(const Value& expr,
                                                        std::vector<double>& vec) {
  const Value& left = expr.at("left");
  const Value& right = expr.at("right");
  const bool left_sum = is_type(left, "sum");
  const bool right_sum = is_type(right, "sum");
  auto unsupported = [&](const Value& op) {
    return _unsupported_operator_error(Value("objective binop"), op);
  };

  if (left_sum && right_sum) {
    const Value& op = expr.at("op");
    if (is_text(op, "+") || is_text(op, "-")) {
      _accumulate_objective_sum(left, vec, 1.0);
      _accumulate_objective_sum(right, vec, is_text(op, "+") ? 1.0 : -1.0);
      return;
    }
    throw unsupported(op);
  }
  if (left_sum) {
    _accumulate_objective_sum(left, vec, 1.0);
    EvalResult r = _eval_expr(right);
    const Value& op = expr.at("op");
    if (!is_text(op, "+") && !is_text(op, "-")) throw unsupported(op);
    const double factor = is_text(op, "+") ? 1.0 : -1.0;
    add_objective_coefficients(*this, r.coef_dict, vec, factor);
    obj_const_offset += factor * objective_number(*this, r.value);
    return;
  }
  if (right_sum) {
    const Value& op = expr.at("op");
    if (!is_text(op, "+") && !is_text(op, "-")) throw unsupported(op);
    _accumulate_objective_sum(right, vec, is_text(op, "+") ? 1.0 : -1.0);
    EvalResult r = _eval_expr(left);
    add_objective_coefficients(*this, r.coef_dict, vec, 1.0);
    obj_const_offset += objective_number(*this, r.value);
    return;
  }
  EvalResult r = _eval_expr(expr);
  add_objective_coefficients(*this, r.coef_dict, vec, 1.0);
  obj_const_offset += objective_number(*this, r.value);
}

}  // namespace zelmar::sparse_emitter
