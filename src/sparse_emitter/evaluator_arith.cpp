// ExpressionEvaluator: binary operator dispatch, linear arithmetic and comparisons.
//
// Arithmetic keeps expressions linear: a product needs one factor without columns, a quotient a
// divisor without columns. A constant that only the script can compute (text, or a tuple) makes
// the result Python text, which is sound only when no columns are involved: a term that would
// need both is refused rather than losing its columns.
#include <cmath>
#include <optional>

#include "shared_types/refusal_text.hpp"
#include "sparse_emitter/eval_support.hpp"
#include "sparse_emitter/sparse_emitter.hpp"

namespace zelmar::sparse_emitter {

namespace {

bool allow_symbolic(const SciPyCSCCodeGenerator& gen) {
  return gen._allow_symbolic_bool.value_or(false);
}

std::string paren_join(const Value& a, const char* between, const Value& b) {
  return "(" + printed(a) + between + printed(b) + ")";
}

CoefMap scaled(const CoefMap& coefs, double factor) {
  CoefMap out;
  out.reserve(coefs.size());
  for (const auto& [name, coef] : coefs) out.set(name, coef * factor);
  return out;
}

// scaled() for a map that is not needed afterwards: the same products, without a copy.
void scale_in_place(CoefMap& coefs, double factor) {
  for (auto& entry : coefs) entry.second = entry.second * factor;
}

// A boolean operation over columns cannot become a constant (and symbolic text built from the
// constants alone would silently drop the columns), whatever the build phase.
[[noreturn]] void raise_non_ground_columns(const SciPyCSCCodeGenerator& gen,
                                           const std::string& what) {
  if (!allow_symbolic(gen))
    throw SemanticError("Non-ground boolean " + what + " outside constraint build context");
  throw SemanticError("Non-ground boolean " + what +
                      " depends on decision variables and cannot be evaluated to a constant");
}

bool texts_equal_as_values(const Value& a, const Value& b) {
  // Numbers compare by value (1 == 1.0 == True); a text never equals a number.
  if (a.is_number() && b.is_number()) return a == b;
  if (a.is_str() && b.is_str()) return a.as_str() == b.as_str();
  return false;
}

// Equality of two constants of which at least one is a tuple, decided while the model is
// generated: tuples are equal when they have the same fields in the same order, each equal by
// value as Python keys are (1 == 1.0, texts by content, nested tuples alike), so a tuple written
// in the model matches the element of a set of tuples that it spells. A tuple never equals a
// number, None or a record. Against a text it is left undecided (nullopt): a text may stand for
// something only the script computes.
std::optional<bool> tuple_equality(const Value& a, const Value& b) {
  if (!a.is_tuple() && !b.is_tuple()) return std::nullopt;
  if (a.is_str() || b.is_str()) return std::nullopt;
  return a == b;
}

}  // namespace

EvalResult ExpressionEvaluator::_eval_comparison_operand(const Value& operand, const Value& env) {
  FieldAccessWindow records_accepted(*this);
  EvalResult r = eval(operand, env);
  if (r.value.is_dict()) {
    std::vector<Value> fields;
    fields.reserve(r.value.size());
    for (const auto& kv : r.value.as_dict()) fields.push_back(kv.second);
    r.value = Value::tuple(std::move(fields));
  }
  return r;
}

EvalResult ExpressionEvaluator::_eval_binop(const Value& expr, const Value& env) {
  const Value& left = field_at(expr, "left");
  const Value& right = field_at(expr, "right");
  const Value& opv = field_at(expr, "op");
  if (opv.is_str()) {
    const std::string& op = opv.as_str();
    if (op == "==") {
      EvalResult l = _eval_comparison_operand(left, env);
      EvalResult r = _eval_comparison_operand(right, env);
      Value lval = l.value, rval = r.value;
      // A loop variable compares by the value it is bound to (a label or a tuple as bound).
      for (auto [node, val] : {std::pair<const Value*, Value*>{&left, &lval}, {&right, &rval}}) {
        if (node_type(*node) == "name") {
          Value id = field_or_none(*node, "value");
          if (id.is_str() && env.has(id)) *val = env.at(id);
        }
      }
      if (!l.coef_dict.empty() || !r.coef_dict.empty()) raise_non_ground_columns(parent, "==");
      bool truth;
      if (lval.is_str() && rval.is_str()) {
        // Two labels: decided as "!=" decides them, in every phase.
        truth = lval.as_str() == rval.as_str();
      } else if (std::optional<bool> same = tuple_equality(lval, rval)) {
        // Tuples by value, in every phase, as "!=" decides them.
        truth = *same;
      } else {
        if ((lval.is_str() || rval.is_str()) && !allow_symbolic(parent))
          throw SemanticError("Non-ground boolean == outside constraint build context");
        bool simple = (lval.is_number() || lval.is_str()) && (rval.is_number() || rval.is_str());
        truth = simple ? texts_equal_as_values(lval, rval) : printed(lval) == printed(rval);
      }
      return EvalResult(CoefMap(), Value(truth));
    }
    if (op == "+") return _handle_binop_add(left, right, env);
    if (op == "-") return _handle_binop_sub(left, right, env);
    if (op == "*") return _handle_binop_mul(left, right, env);
    if (op == "/") return _handle_binop_div(left, right, env);
    if (op == "!=" || op == "<" || op == ">" || op == "<=" || op == ">=")
      return _handle_binop_cmp(left, right, op, env);
  }
  throw parent._unsupported_operator_error("binop", expr.at("op"));
}

EvalResult ExpressionEvaluator::_handle_binop_add(const Value& left, const Value& right,
                                                  const Value& env) {
  EvalResult l = eval(left, env);
  EvalResult r = eval(right, env);
  CoefMap out = std::move(l.coef_dict);
  for (const auto& [name, coef] : r.coef_dict) out.get_or_insert(name, 0.0) += coef;
  if (is_symbolic_const(l.value) || is_symbolic_const(r.value))
    return EvalResult(std::move(out), Value(paren_join(l.value, ") + (", r.value)));
  return EvalResult(std::move(out), Value(l.value.as_float() + r.value.as_float()));
}

EvalResult ExpressionEvaluator::_handle_binop_sub(const Value& left, const Value& right,
                                                  const Value& env) {
  EvalResult l = eval(left, env);
  EvalResult r = eval(right, env);
  CoefMap out = std::move(l.coef_dict);
  for (const auto& [name, coef] : r.coef_dict) out.get_or_insert(name, 0.0) -= coef;
  if (is_symbolic_const(l.value) || is_symbolic_const(r.value))
    return EvalResult(std::move(out), Value(paren_join(l.value, ") - (", r.value)));
  return EvalResult(std::move(out), Value(l.value.as_float() - r.value.as_float()));
}

EvalResult ExpressionEvaluator::_handle_binop_mul(const Value& left, const Value& right,
                                                  const Value& env) {
  EvalResult l = eval(left, env);
  EvalResult r = eval(right, env);
  if (is_symbolic_const(l.value) || is_symbolic_const(r.value)) {
    if (!l.coef_dict.empty() || !r.coef_dict.empty())
      throw parent._unsupported_type_error("nonlinear term", "variable * symbolic constant");
    return EvalResult(CoefMap(), Value(paren_join(l.value, ") * (", r.value)));
  }
  if (!l.coef_dict.empty() && !r.coef_dict.empty())
    throw SemanticError(refusal_text::nonlinear_term(refusal_text::kVariableProduct));
  if (!l.coef_dict.empty()) {
    double rc = r.value.as_float();
    scale_in_place(l.coef_dict, rc);
    return EvalResult(std::move(l.coef_dict), Value(l.value.as_float() * rc));
  }
  if (!r.coef_dict.empty()) {
    double lc = l.value.as_float();
    scale_in_place(r.coef_dict, lc);
    return EvalResult(std::move(r.coef_dict), Value(lc * r.value.as_float()));
  }
  return EvalResult(CoefMap(), Value(l.value.as_float() * r.value.as_float()));
}

EvalResult ExpressionEvaluator::_handle_binop_div(const Value& left, const Value& right,
                                                  const Value& env) {
  EvalResult l = eval(left, env);
  EvalResult r = eval(right, env);
  if (!r.coef_dict.empty())
    throw SemanticError(refusal_text::nonlinear_term(refusal_text::kDivisionByVariable));
  if (!is_symbolic_const(r.value)) {
    double rc;
    try {
      rc = float_conversion(r.value);
    } catch (const PyError&) {
      throw parent._unsupported_type_error("division", "non-numeric divisor");
    }
    if (std::fabs(rc) < refusal_text::kZeroDivisor)
      throw SemanticError(refusal_text::kDivisionByZero);
    if (!is_symbolic_const(l.value)) {
      double inv = 1.0 / rc;
      return EvalResult(scaled(l.coef_dict, inv), Value(l.value.as_float() * inv));
    }
  }
  if (!l.coef_dict.empty())
    throw parent._unsupported_type_error("nonlinear term", "variable / symbolic constant");
  return EvalResult(CoefMap(), Value(paren_join(l.value, ") / (", r.value)));
}

EvalResult ExpressionEvaluator::_eval_uminus(const Value& expr, const Value& env) {
  EvalResult inner = eval(expr.at("value"), env);
  CoefMap negated;
  negated.reserve(inner.coef_dict.size());
  for (const auto& [name, coef] : inner.coef_dict) negated.set(name, -coef);
  if (is_symbolic_const(inner.value))
    return EvalResult(std::move(negated), Value("-(" + printed(inner.value) + ")"));
  return EvalResult(std::move(negated), Value(-inner.value.as_float()));
}

EvalResult ExpressionEvaluator::_handle_binop_cmp(const Value& left, const Value& right,
                                                  const std::string& op, const Value& env) {
  EvalResult l = _eval_comparison_operand(left, env);
  EvalResult r = _eval_comparison_operand(right, env);
  const Value& lc = l.value;
  const Value& rc = r.value;
  if (lc.is_str() && rc.is_str()) {
    // Two labels (elements of a set of texts, text data, text literals), decided now in every
    // phase as the script's Python decides them: by their code points.
    const bool holds = op == "!="   ? lc.as_str() != rc.as_str()
                       : op == "<"  ? py_lt(lc, rc)
                       : op == "<=" ? py_le(lc, rc)
                       : op == ">"  ? py_gt(lc, rc)
                                    : py_ge(lc, rc);
    return EvalResult(CoefMap(), Value(holds ? 1.0 : 0.0));
  }
  auto symbolic_text = [&] { return "(" + printed(lc) + ") " + op + " (" + printed(rc) + ")"; };
  if (!l.coef_dict.empty() || !r.coef_dict.empty()) raise_non_ground_columns(parent, "comparison");
  // Tuples (loop variables over a set of tuples, tuples written in the model, fields that hold
  // tuples) differ by value, in every phase, as "==" decides them.
  if (op == "!=")
    if (std::optional<bool> same = tuple_equality(lc, rc))
      return EvalResult(CoefMap(), Value(*same ? 0.0 : 1.0));
  if (is_symbolic_const(lc) || is_symbolic_const(rc)) {
    if (!allow_symbolic(parent))
      throw SemanticError("Non-ground boolean comparison outside constraint build context");
    return EvalResult(CoefMap(), Value(symbolic_text()));
  }
  if (op == "!=") {
    bool differ;
    if (lc.is_number() && rc.is_number())
      differ = lc != rc;
    else
      differ = lc.truthy() != rc.truthy();
    return EvalResult(CoefMap(), Value(differ ? 1.0 : 0.0));
  }
  if (op == "<" || op == ">" || op == "<=" || op == ">=") {
    if (!lc.is_number() || !rc.is_number()) {
      if (!allow_symbolic(parent))
        throw SemanticError("Non-numeric comparison outside constraint build context");
      return EvalResult(CoefMap(), Value(symbolic_text()));
    }
    double a = lc.as_float(), b = rc.as_float();
    bool holds = op == "<" ? a < b : op == ">" ? a > b : op == "<=" ? a <= b : a >= b;
    return EvalResult(CoefMap(), Value(holds ? 1.0 : 0.0));
  }
  throw parent._unsupported_operator_error("binop", op);
}

}  // namespace zelmar::sparse_emitter
