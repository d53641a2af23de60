// Linear-comparison test, boolean chain flattening, OR and AND expansion of comparisons.
//
// The expansions write into the rows of the running constraint build, the only rows that reach
// the script. Each comparison d = lhs - rhs op 0 is restated by normal_comparison (whole
// thresholds and the margin 1 where d takes whole values only):
//   OR:  one flag z per disjunct with rows that force the disjunct when z = 1 (relaxed by M when
//        z = 0), and the row sum(z) >= 1. "!=" is the two disjuncts d < 0 and d > 0.
//   AND: one row per comparison; "!=" needs a flag w choosing d < 0 (w = 0) or d > 0 (w = 1).
// A strict comparison (or "!=") in a conjunction over continuous columns or fractional
// coefficients cannot be stated exactly and is refused, as a strict constraint is; in a
// disjunction its flag demands the margin continuous_margin, as truth columns do.
#include <cmath>

#include "sparse_emitter/constraints/constraint_support.hpp"
#include "sparse_emitter/eval_support.hpp"
#include "sparse_emitter/sparse_emitter.hpp"

namespace zelmar::sparse_emitter {

namespace {

bool is_row_op(const std::string& op) {
  return op == "<=" || op == ">=" || op == "==" || op == "!=" || op == "<" || op == ">";
}

// The side of a comparison as a linear form over column names. A side that is no expression node
// may only be a number: anything else (text, None) would be a term silently read as 0.
std::pair<CoefMap, double> side_form(SciPyCSCCodeGenerator& gen, const Value& side,
                                     const Value& env, const char* what) {
  if (!side.is_dict()) {
    if (side.is_number()) return {CoefMap(), side.as_float()};
    throw SemanticError(std::string("Semantic Error: Unsupported comparison side in ") + what +
                        ": " + py_repr(side));
  }
  auto [coefs, constant] = gen._accumulate_sum_to_dict(side, env, 1);
  CoefMap out;
  for (const auto& [key, coef] : coefs) {
    std::string name;
    if (const std::int64_t* pos = std::get_if<std::int64_t>(&key)) {
      name = gen.var_names.at(static_cast<std::size_t>(*pos));
    } else {
      name = std::get<std::string>(key);
      if (!gen.var_indices.contains(name))
        throw SemanticError("Variable '" + name + "' not indexed");
    }
    out.get_or_insert(name, 0.0) += coef;
  }
  return {std::move(out), constant};
}

// (a, c) with lhs - rhs = a.x + c.
std::pair<CoefMap, double> difference(SciPyCSCCodeGenerator& gen, const Value& comp,
                                      const Value& env, const char* what) {
  auto [a, lc] = side_form(gen, comp.at("left"), env, what);
  auto [b, rc] = side_form(gen, comp.at("right"), env, what);
  for (const auto& [name, coef] : b) a.get_or_insert(name, 0.0) -= coef;
  return {std::move(a), lc - rc};
}

std::string operator_of(SciPyCSCCodeGenerator& gen, const Value& comp, const char* context) {
  Value op = comp.at("op");
  if (!op.is_str() || !is_row_op(op.as_str())) throw gen._unsupported_operator_error(context, op);
  return op.as_str();
}

ConstraintBuildState& running_build(SciPyCSCCodeGenerator& gen, const char* method) {
  if (!gen._active_build)
    throw RuntimeError(std::string(method) +
                       " writes rows of a constraint build, and no constraint build is running");
  return *gen._active_build;
}

Value environment(const Value& env) {
  return env.is_dict() && env.size() > 0 ? env : Value::dict();
}

// Row a.x + sign_z * M * z <= rhs (z omitted when empty).
void add_row(ConstraintBuildState& st, const CoefMap& a, double factor, const std::string& z,
             double z_coef, double rhs) {
  RowBuilder row = st.new_row();
  const VarIndices& cols = st.generator.var_indices;
  for (const auto& [name, coef] : a) row.add(*cols.find(name), factor * coef);
  if (!z.empty()) row.add(*cols.find(z), z_coef);
  st.append_ub_row(row, rhs);
}

// Rows that force n (a.x + c op 0) when z = 1 and hold for every point when z = 0.
// Each is noted with the threshold it states at z = 1, which M's rounding may swallow.
void forced_by(ConstraintBuildState& st, const NormalComparison& n, const std::string& z) {
  const double M = n.M;
  if (n.op == "<=" || n.op == "==") {
    const std::size_t row = st.b_ub.size();
    add_row(st, n.a, 1.0, z, M, M - n.c);  // d <= M(1 - z)
    note_tie_row(st.generator, row, z, M, -n.c, n.margin, n.a);
  }
  if (n.op == ">=" || n.op == "==") {
    const std::size_t row = st.b_ub.size();
    add_row(st, n.a, -1.0, z, M, M + n.c);  // d >= -M(1 - z)
    note_tie_row(st.generator, row, z, M, n.c, n.margin, n.a);
  }
}

[[noreturn]] void inexact_in_conjunction(const std::string& op) {
  throw SemanticError("Semantic Error: Strict comparison '" + op +
                      "' over continuous variables or fractional coefficients cannot be stated "
                      "exactly; use '" +
                      (op == "<"   ? "<="
                       : op == ">" ? ">="
                                   : "<= or >=") +
                      "'");
}

}  // namespace

bool SciPyCSCCodeGenerator::_is_linear_comparison(const Value& node) {
  if (!node.is_dict()) return false;
  if (!is_text(node.get("type"), "binop")) return false;
  if (!is_text(node.get("sem_type"), "boolean")) return false;
  Value op = node.get("op");
  return is_text(op, "<=") || is_text(op, ">=") || is_text(op, "==") || is_text(op, "!=");
}

std::vector<Value> SciPyCSCCodeGenerator::_flatten_bool(const Value& node,
                                                        const std::string& target_type) {
  // Iterative, left operands first: a chain can be as long as the model is.
  std::vector<Value> leaves;
  std::vector<Value> stack{node};
  while (!stack.empty()) {
    Value n = std::move(stack.back());
    stack.pop_back();
    if (n.is_dict() && is_text(n.get("type"), target_type)) {
      stack.push_back(n.get("right"));
      stack.push_back(n.get("left"));
    } else {
      leaves.push_back(std::move(n));
    }
  }
  return leaves;
}

void SciPyCSCCodeGenerator::_linearize_or(const std::vector<Value>& comparisons, const Value& env) {
  if (!env.is_none() && !env.is_dict())
    throw TypeError(std::string("env must be a dict or None, not ") + env.type_name());
  ConstraintBuildState& st = running_build(*this, "_linearize_or");
  const Value env_eval = environment(env);
  std::vector<std::string> flags;
  for (const Value& comp : comparisons) {
    const std::string op = operator_of(*this, comp, "disjunction");
    auto [a, c] = difference(*this, comp, env_eval, "disjunction");
    const double M = big_m_of_linear(*this, a, c);
    std::vector<std::string> disjuncts =
        op == "!=" ? std::vector<std::string>{"<", ">"} : std::vector<std::string>{op};
    for (const std::string& d : disjuncts) {
      const NormalComparison n = normal_comparison(*this, a, c, d, M);
      std::string z = _ensure_aux_binary("or_flag");
      const std::size_t first_row = st.b_ub.size();
      forced_by(st, n, z);
      // A strict disjunct holds by its margin (a non-strict one is stated exactly).
      if (d == "<" || d == ">") note_margin_rows(*this, n, first_row, st.b_ub.size());
      note_assumed_rows(*this, first_row, {z});
      flags.push_back(z);
    }
  }
  // At least one flag; with no disjunct at all the disjunction cannot hold.
  RowBuilder row = st.new_row();
  for (const std::string& z : flags) row.add(*var_indices.find(z), -1.0);
  st.append_ub_row(row, -1.0);
}

void SciPyCSCCodeGenerator::_expand_and(const std::vector<Value>& comparisons, const Value& env) {
  if (!env.is_none() && !env.is_dict())
    throw TypeError(std::string("env must be a dict or None, not ") + env.type_name());
  ConstraintBuildState& st = running_build(*this, "_expand_and");
  const Value env_eval = environment(env);
  for (const Value& comp : comparisons) {
    const std::string op = operator_of(*this, comp, "conjunction");
    auto [a, c] = difference(*this, comp, env_eval, "conjunction");
    if (op == "!=") {
      const double M = big_m_of_linear(*this, a, c);
      const NormalComparison lt = normal_comparison(*this, a, c, "<", M);
      const NormalComparison gt = normal_comparison(*this, a, c, ">", M);
      if (!lt.whole && !lt.steps) inexact_in_conjunction(op);
      // w = 0: a'.x + lt.c <= 0; w = 1: a'.x + gt.c >= 0 (lt and gt share a').
      std::string w = _ensure_aux_binary("ne_flag");
      const std::size_t first_row = st.b_ub.size();
      add_row(st, lt.a, 1.0, w, -lt.M, -lt.c);
      add_row(st, gt.a, -1.0, w, gt.M, gt.M + gt.c);
      note_tie_row(*this, first_row + 1, w, gt.M, gt.c, gt.margin, gt.a);
      note_assumed_rows(*this, first_row, {w});
      continue;
    }
    const NormalComparison n = normal_comparison(*this, a, c, op);
    if ((op == "<" || op == ">") && !n.whole && !n.steps) inexact_in_conjunction(op);
    if (n.op == "==") {
      RowBuilder row = st.new_row();
      for (const auto& [name, coef] : n.a) row.add(*var_indices.find(name), coef);
      st.append_eq_row(row, -n.c);
    } else {
      add_row(st, n.a, n.op == "<=" ? 1.0 : -1.0, "", 0.0, n.op == "<=" ? -n.c : n.c);
    }
  }
}

}  // namespace zelmar::sparse_emitter
