// ExpressionEvaluator: logical connectives, conditionals, minl and maxl.
#include "sparse_emitter/eval_support.hpp"
#include "sparse_emitter/sparse_emitter.hpp"

namespace zelmar::sparse_emitter {

namespace {

// Ground operands fold to 1.0 / 0.0. Operands over columns can never fold (and text made from
// their constants would lose the columns), so they are refused in every phase; text operands
// become symbolic text while the constraint build runs.
enum class Groundness { Ground, Text, Columns };

Groundness groundness(std::initializer_list<const EvalResult*> operands) {
  for (const EvalResult* r : operands)
    if (!r->coef_dict.empty()) return Groundness::Columns;
  for (const EvalResult* r : operands)
    if (r->value.is_str()) return Groundness::Text;
  return Groundness::Ground;
}

void check_connective(const SciPyCSCCodeGenerator& gen, Groundness g, const char* word) {
  bool allow = gen._allow_symbolic_bool.value_or(false);
  if (g == Groundness::Ground) return;
  if (!allow)
    throw SemanticError(std::string("Non-ground boolean ") + word +
                        " outside constraint build context");
  if (g == Groundness::Columns)
    throw SemanticError(std::string("Non-ground boolean ") + word +
                        " depends on decision variables and cannot be evaluated to a constant");
}

// The connectives read their right operand only when the left one leaves the answer open, as the
// model's language does: `t > 1 && d[t-1] > 0` never reads d[0]. A left operand that is known now
// and decides (false for "and", true for "or") is the answer; one over columns or script text
// decides nothing here, so the right operand is read and the pair is judged as before.
bool decides(const EvalResult& left, bool deciding_truth) {
  return groundness({&left}) == Groundness::Ground && left.value.truthy() == deciding_truth;
}

}  // namespace

EvalResult ExpressionEvaluator::_eval_not(const Value& expr, const Value& env) {
  EvalResult v = eval(expr.at("value"), env);
  Groundness g = groundness({&v});
  check_connective(parent, g, "NOT");
  if (g == Groundness::Text) return EvalResult(CoefMap(), Value("!(" + printed(v.value) + ")"));
  return EvalResult(CoefMap(), Value(v.value.truthy() ? 0.0 : 1.0));
}

EvalResult ExpressionEvaluator::_eval_and(const Value& expr, const Value& env) {
  EvalResult l = eval(expr.at("left"), env);
  if (decides(l, false)) return EvalResult(CoefMap(), Value(0.0));
  EvalResult r = eval(expr.at("right"), env);
  Groundness g = groundness({&l, &r});
  check_connective(parent, g, "AND");
  if (g == Groundness::Text)
    return EvalResult(CoefMap(), Value("(" + printed(l.value) + ") && (" + printed(r.value) + ")"));
  return EvalResult(CoefMap(), Value(l.value.truthy() && r.value.truthy() ? 1.0 : 0.0));
}

EvalResult ExpressionEvaluator::_eval_or(const Value& expr, const Value& env) {
  EvalResult l = eval(expr.at("left"), env);
  if (decides(l, true)) return EvalResult(CoefMap(), Value(1.0));
  EvalResult r = eval(expr.at("right"), env);
  Groundness g = groundness({&l, &r});
  check_connective(parent, g, "OR");
  if (g == Groundness::Text)
    return EvalResult(CoefMap(), Value("(" + printed(l.value) + ") || (" + printed(r.value) + ")"));
  return EvalResult(CoefMap(), Value(l.value.truthy() || r.value.truthy() ? 1.0 : 0.0));
}

EvalResult ExpressionEvaluator::_eval_conditional(const Value& expr, const Value& env) {
  EvalResult cond = eval(expr.at("condition"), env);
  // A condition must be decidable now: one over columns, or one that is script text (whose truth
  // the generator cannot know), cannot choose a branch.
  if (!cond.coef_dict.empty() || cond.value.is_str())
    throw parent._unsupported_type_error("conditional", "non-ground condition");
  if (cond.value.truthy()) return eval(expr.at("then"), env);
  return eval(expr.at("else"), env);
}

namespace {

EvalResult min_or_max(ExpressionEvaluator& ev, const Value& expr, const Value& env, bool is_min) {
  const std::string word = is_min ? "minl" : "maxl";
  Value args = field_or_none(expr, "args");
  std::vector<double> vals;
  if (!args.is_none()) {
    for (const Value& arg : args.items()) {
      EvalResult r = ev.eval(arg, env);
      if (!r.coef_dict.empty()) throw SemanticError("Non-ground argument in " + word + "()");
      if (r.value.is_number()) {
        vals.push_back(r.value.as_float());
      } else if (r.value.is_str()) {
        try {
          vals.push_back(py_float_of_text(r.value.as_str()));
        } catch (const PyError&) {
          throw SemanticError("Non-numeric argument '" + r.value.as_str() + "' in " + word + "()");
        }
      } else {
        throw SemanticError("Unsupported argument type in " + word + "(): " + class_text(r.value));
      }
    }
  }
  if (vals.empty()) throw SemanticError(word + "() requires at least one argument");
  double best = vals[0];
  for (std::size_t i = 1; i < vals.size(); ++i)
    if (is_min ? vals[i] < best : vals[i] > best) best = vals[i];
  return EvalResult(CoefMap(), Value(best));
}

}  // namespace

EvalResult ExpressionEvaluator::_eval_minl(const Value& expr, const Value& env) {
  return min_or_max(*this, expr, env, true);
}

EvalResult ExpressionEvaluator::_eval_maxl(const Value& expr, const Value& env) {
  return min_or_max(*this, expr, env, false);
}

}  // namespace zelmar::sparse_emitter
