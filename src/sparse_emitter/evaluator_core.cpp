// ExpressionEvaluator: the entry `eval`, dispatch by node type, and the literal handlers.
#include "shared_types/pytext.hpp"
#include "sparse_emitter/eval_support.hpp"
#include "sparse_emitter/sparse_emitter.hpp"

namespace zelmar::sparse_emitter {

// Built once, on the first call, and shared by every evaluator after that. "implies" and
// "constraint" have no entry because eval deals with them before the lookup;
// "number_literal_index" and "string_literal" have none either, so they end in
// _handle_literal_fallback.
const std::unordered_map<std::string, ExpressionEvaluator::Handler>&
ExpressionEvaluator::handler_table() {
  static const std::unordered_map<std::string, Handler> table = {
      {"number", &ExpressionEvaluator::_eval_number},
      {"boolean_literal", &ExpressionEvaluator::_eval_boolean_literal},
      {"parenthesized_expression", &ExpressionEvaluator::_eval_parenthesized_expression},
      {"binop", &ExpressionEvaluator::_eval_binop},
      {"uminus", &ExpressionEvaluator::_eval_uminus},
      {"not", &ExpressionEvaluator::_eval_not},
      {"and", &ExpressionEvaluator::_eval_and},
      {"or", &ExpressionEvaluator::_eval_or},
      {"conditional", &ExpressionEvaluator::_eval_conditional},
      {"name", &ExpressionEvaluator::_eval_name},
      {"name_reference_index", &ExpressionEvaluator::_eval_name_reference_index},
      {"indexed_name", &ExpressionEvaluator::_eval_indexed_name},
      {"index_expr", &ExpressionEvaluator::_eval_index_expr},
      {"tuple_literal", &ExpressionEvaluator::_eval_tuple_literal},
      {"field_access", &ExpressionEvaluator::_eval_field_access},
      {"sum", &ExpressionEvaluator::_eval_sum},
      {"minl", &ExpressionEvaluator::_eval_minl},
      {"maxl", &ExpressionEvaluator::_eval_maxl},
  };
  return table;
}

// The length of the text selects at most one comparison, and a miss drops to the table: "not" has
// three letters, fails against "sum" and is then found by the hash lookup. An unknown type gives
// nullptr, which eval takes as the sign to use the fallback. A handler changed here must be
// changed in the table too, or the two would disagree.
ExpressionEvaluator::Handler ExpressionEvaluator::_get_handler(const std::string& t) const {
  // The types of nearly every node of a large model, compared directly (the same handlers as the
  // table's); the table answers for all types.
  switch (t.size()) {
    case 3:
      if (t == "sum") return &ExpressionEvaluator::_eval_sum;
      break;
    case 4:
      if (t == "name") return &ExpressionEvaluator::_eval_name;
      break;
    case 5:
      if (t == "binop") return &ExpressionEvaluator::_eval_binop;
      break;
    case 6:
      if (t == "number") return &ExpressionEvaluator::_eval_number;
      break;
    case 12:
      if (t == "indexed_name") return &ExpressionEvaluator::_eval_indexed_name;
      break;
    default:
      break;
  }
  const auto& table = handler_table();
  auto it = table.find(t);
  return it == table.end() ? nullptr : it->second;
}

// Handlers call back into this method for their child nodes, so the checks and the final
// conversion apply at each such level. The handler's value is settled by kind at the end: floats,
// texts and tuples pass, ints and bools become floats, and a dict passes only inside a field
// access.
EvalResult ExpressionEvaluator::eval(const Value& expr, const Value& env_arg) {
  if (!expr.is_dict()) throw TypeError(std::string("expr must be a dict, not ") + expr.type_name());
  if (!env_arg.is_dict() && !env_arg.is_none())
    throw TypeError(std::string("env must be a dict or None, not ") + env_arg.type_name());
  logging::Logger& log = module_logger();
  // Read once so that the costly texts of whole expressions and environments are built only when
  // they will be logged.
  const bool debug = log.is_enabled_for(logging::DEBUG);
  const Value* type = field_ptr(expr, "type");
  if (debug)
    log.debug("[EVAL_ENTRY] type=" + py_str(type ? *type : Value()) + ", expr=" + py_str(expr) +
              ", env=" + py_str(env_arg));
  // Declared at function level because env may refer to it until the handler returns.
  Value empty_env;
  if (env_arg.is_none()) empty_env = Value::dict();
  const Value& env = env_arg.is_none() ? empty_env : env_arg;
  const std::string* type_text = type ? type->if_str() : nullptr;
  if (!type_text) throw parent._unsupported_type_error("expr", "missing or non-string 'type'");
  const std::string& t = *type_text;
  // The rewritten node goes through eval again as an "or", so it gets the same short circuit: a
  // false left side becomes 1.0 under "not" and the right side is not read.
  if (t == "implies") return eval(_rewrite_implies(expr), env);
  // A constraint node gives a default result; its parts are not evaluated here.
  if (t == "constraint") return EvalResult();
  Handler handler = _get_handler(t);
  // The fallback returns past the conversion below, so an integer literal index stays an int.
  if (!handler) return _handle_literal_fallback(t, expr, env);

  EvalResult result = (this->*handler)(expr, env);
  if (debug)
    log.debug("[EVAL] Handler for type '" + t + "' returned: " + pair_text(result) +
              " (type: " + "<class 'tuple'>" + ")");
  if (debug)
    log.debug("[EVAL] Handler for type '" + t +
              "' returned tuple: coef=" + coef_map_text(result.coef_dict) +
              ", val=" + py_repr(result.value) + " (type(val): " + class_text(result.value) + ")");
  switch (result.value.kind()) {
    case Kind::Float:
    case Kind::Str:
    case Kind::Tuple:
      return result;
    // A parameter value 3 leaves as 3.0 and true as 1.0. Index code that calls eval must therefore
    // turn whole floats back into integers itself.
    case Kind::Int:
    case Kind::Bool:
      result.value = Value(result.value.as_float());
      return result;
    case Kind::Dict:
      // A record is a legitimate intermediate value only while a field is being taken from it; at
      // depth zero it is logged and refused.
      if (_field_access_depth > 0) return result;
      {
        std::string msg = "' returned tuple with dict value: " + pair_text(result) +
                          ", which is not allowed by type signature.";
        log.error("[EVAL] Handler for type '" + t + msg);
        throw SemanticError("ExpressionEvaluator.eval: handler for type '" + t + msg);
      }
    default: {
      std::string msg = "' returned non-tuple result: " + pair_text(result);
      log.error("[EVAL] Handler for type '" + t + msg);
      throw SemanticError("ExpressionEvaluator.eval: handler for type '" + t + msg);
    }
  }
}

// Hands the literal's value back untouched for the two literal types and refuses any other type by
// name.
EvalResult ExpressionEvaluator::_handle_literal_fallback(const std::string& t, const Value& expr,
                                                         const Value&) {
  if (t == "number_literal_index" || t == "string_literal") return EvalResult(expr.at("value"));
  throw NotImplementedError("Expression type '" + py_str(expr.get("type")) +
                            "' is not supported by the SciPy code generator.");
}

// Uses the equivalence of "a implies b" with "not a, or b". With left 1.0 and right 0.0 the "not"
// gives 0.0 and the "or" gives 0.0; with left 0.0 the "not" gives 1.0, which settles the answer.
Value ExpressionEvaluator::_rewrite_implies(const Value& expr) {
  const Value& left = expr.at("left");
  const Value& right = expr.at("right");
  return Value::dict({{"type", "or"},
                      {"left", Value::dict({{"type", "not"}, {"value", left}})},
                      {"right", right}});
}

// The value is passed on in the kind the node holds; eval turns an int 5 into 5.0 afterwards.
EvalResult ExpressionEvaluator::_eval_number(const Value& expr, const Value&) {
  return EvalResult(expr.at("value"));
}

// Judged by truthiness, with a missing value read as false.
EvalResult ExpressionEvaluator::_eval_boolean_literal(const Value& expr, const Value&) {
  return EvalResult(Value(expr.get("value", false).truthy() ? 1.0 : 0.0));
}

// Passes the inner result through whole, so coefficients over columns survive the parentheses.
EvalResult ExpressionEvaluator::_eval_parenthesized_expression(const Value& expr,
                                                               const Value& env) {
  return eval(expr.at("expression"), env);
}

}  // namespace zelmar::sparse_emitter
