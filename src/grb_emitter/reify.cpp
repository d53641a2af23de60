// Truth values of comparisons over decision variables, and the constraints built from them:
// counts of comparisons, booleans tied to comparisons, comparisons inside arithmetic and the
// objective, and `!=`.
//
// A comparison used as a number is written where it stands as a call of the script's own
// _zmr_truth, which adds one 0/1 column z with z = 1 exactly when the comparison holds. The call
// is evaluated where Python evaluates the expression: once per term inside a gp.quicksum
// generator, once per iteration inside an emitted loop, so each column is tied to the values of
// the loop variables bound at that point and no scope bookkeeping is needed (nor can a key name
// a loop variable that is not bound, or a list be left half-filled by a failure).
//
// The helpers are the definitions of python/ (columns.py to rows.py) that the script's lines call,
// written once before the model's first use of them (script_driver.cpp).
//
// The script decides every row from the columns it reads (the difference d = lhs - rhs as a
// gurobipy LinExpr, each column's bounds and type), because coefficients may come from data that
// only the script knows:
// - Over integer columns whose coefficients are decimals of up to 9 places or fractions with
//   denominators up to 10^4, with k the least common denominator, the comparison is stated on
//   its lattice (one column with a coefficient that is not whole in its own units, k = 1/|a|, so
//   its rows keep the column's magnitude): k*d with a whole threshold (floor/ceil: `> 2.5` is `>=
//   3`, `<= 2.5` is `<= 2`), so its negation misses it by exactly 1. `==` against a threshold off
//   the lattice never holds. Where k*d would have coefficients above 1e9, the same threshold is
//   stated on d itself with a margin of one step, 1/k. The lattice needs whole columns: where the
//   model's integer columns, each off by Gurobi's integrality tolerance, could move k*d by a
//   quarter, the script tightens the model's IntFeasTol (to 1e-9 at least): with 1.000001 * x over
//   x in 0..10^6 (k = 10^6) the default 1e-5 admits x = 2.000003 as whole and as "> 2.000003".
//   Otherwise the margin is the continuous one, max(1e-4, 1e-6 * S) over the size S that the
//   terms of d can have where d = 0 (|c| for one term; 1e-4 where S is open), the rule the SciPy
//   back end uses, so both back ends state every comparison alike (where S > 100 over several
//   terms it is read from the bounds that the rows imply, by interval propagation). It does not
//   grow with the range of d: the rows below keep a slip of the truth column within Gurobi's
//   integrality tolerance under a quarter of the margin, and the check of the optimum reads the
//   comparison itself.
//   A continuous column that the equality rows pin to a lattice (z == x + 3 over an integer x,
//   z == 0.5 * x + 0.25, also through chains) moves on it: on a whole lattice it counts as an
//   integer column here (_zmr_pinned), on any other the comparison is stated over its count
//   (z - offset) / step as over integer columns (_zmr_pin_form); both are written only where a
//   top-level equality reads a continuous column.
// - z = 1 forces the comparison, z = 0 its negation by the margin; for `==` the negation is one
//   of d >= g or d <= -g, chosen by two more 0/1 columns (p + q = 1 - z), so `==` is exact both
//   ways; `!=` is 1 - (==).
// - Each implication "z = v forces e <= t" is a big-M row with M = (largest e) - t, which
//   includes the margin on the side that carries it (M + 1 over whole values), only when a 0/1
//   column off by Gurobi's integrality tolerance (1e-5) plus its feasibility tolerance (1e-6)
//   moves the row by at most a quarter of the margin; a side without a finite bound, or an M
//   too wide for that, gets a gurobipy indicator constraint, which needs no M. With M = 1e3 and
//   the continuous margin 1e-4, for instance, the row would move by 1e-2: a point 1e-3 past the
//   threshold would be accepted on both sides.
// - A comparison whose bounds decide it (d <= 0 over the whole box) is the constant 1 or 0.
#include <iterator>
#include <string>
#include <vector>

#include "grb_emitter/grb_emitter.hpp"
#include "grb_emitter/loops_support.hpp"
#include "shared_types/numeric_rules.hpp"
#include "shared_types/pytext.hpp"
#include "shared_types/refusal_text.hpp"

namespace zelmar::grb_emitter {

namespace {

bool is_truth_operator(const Value& op) {
  for (const char* o : {">=", "<=", "==", ">", "<", "!="})
    if (op == Value(o)) return true;
  return false;
}

// The comparison (or "!=") inside any parentheses, or None.
Value truth_comparison(const Value& node) {
  const Value n = unwrap_parens(node);
  if (!n.is_dict()) return Value();
  const Value type = n.get("type");
  if (type != Value("binop") && type != Value("constraint")) return Value();
  return is_truth_operator(n.get("op")) ? n : Value();
}

// Whether a comparison over decision variables stands anywhere inside the node.
bool holds_variable_comparison(GurobiCodeGenerator& gen, const Value& node) {
  if (node.is_sequence()) {
    for (const Value& child : node.items())
      if (holds_variable_comparison(gen, child)) return true;
    return false;
  }
  if (!node.is_dict()) return false;
  if (const Value type = node.get("type");
      (type == Value("binop") || type == Value("constraint")) &&
      is_truth_operator(node.get("op")) && mentions_decision_variable(gen, node))
    return true;
  for (const auto& [key, child] : node.as_dict())
    if (holds_variable_comparison(gen, child)) return true;
  return false;
}

bool is_whole_type(const Value& var_type) {
  return var_type == Value("boolean") || var_type == Value("int") || var_type == Value("int+");
}

// Whether a continuous decision variable is read outside every comparison of the node (inside
// one, it only feeds a 0/1 truth column).
bool continuous_outside_comparisons(GurobiCodeGenerator& gen, const Value& node) {
  if (node.is_sequence()) {
    for (const Value& child : node.items())
      if (continuous_outside_comparisons(gen, child)) return true;
    return false;
  }
  if (!node.is_dict()) return false;
  const Value type = node.get("type");
  if ((type == Value("binop") || type == Value("constraint")) && is_truth_operator(node.get("op")))
    return false;
  Value name;
  if (type == Value("name")) name = node.get("value");
  if (type == Value("indexed_name")) name = node.get("name");
  if (name.is_str()) {
    const Value decl = gen._find_declaration_by_name(name.as_str(), {"dvar", "dvar_indexed"});
    if (decl.is_dict() && !is_whole_type(decl.get("var_type"))) return true;
  }
  for (const auto& [key, child] : node.as_dict())
    if (continuous_outside_comparisons(gen, child)) return true;
  return false;
}

// Whether a top-level equality (inside forall blocks too, outside every condition) reads a
// continuous decision variable: only there can the script find a column that equalities pin to
// a lattice.
bool equality_over_continuous(GurobiCodeGenerator& gen, const Value& constraints) {
  if (!constraints.is_sequence()) return false;
  for (const Value& node : constraints.items()) {
    if (!node.is_dict()) continue;
    const Value type = node.get("type");
    if (type == Value("forall_constraint")) {
      if (equality_over_continuous(gen, Value::list({node.get("constraint")})) ||
          equality_over_continuous(gen, node.get("constraints")))
        return true;
    } else if (type == Value("constraint") && node.get("op") == Value("==")) {
      const Value left = node.get("left"), right = node.get("right");
      if (!holds_variable_comparison(gen, left) && !holds_variable_comparison(gen, right) &&
          (continuous_outside_comparisons(gen, left) || continuous_outside_comparisons(gen, right)))
        return true;
    }
  }
  return false;
}

// The script text of one side: its truth value when the side is itself a comparison over
// decision variables, else its translation (comparisons inside it are lowered there).
std::string side_text(GurobiCodeGenerator& gen, const Value& node,
                      const GurobiCodeGenerator::Iterators& current_iterators) {
  if (auto truth = gen._truth_value_text(node, current_iterators)) return *truth;
  return gen._expression_text(node, current_iterators);
}

}  // namespace

bool GurobiCodeGenerator::_holds_variable_comparison(const Value& node) {
  return holds_variable_comparison(*this, node);
}

void GurobiCodeGenerator::_ensure_logic_helpers() {
  if (_logic_helpers_written) return;
  _logic_helpers_written = true;
  // The bound lines the pre-pass found, which the comparisons' helpers read.
  if (_bound_lines_at && !_bound_lines.empty()) {
    _insert_code_lines(*_bound_lines_at, _bound_lines);
    _bound_lines.clear();
  }
  // The reading of pinned columns, only where an equality can pin one: the lattice's test of a
  // whole column then asks it too, and the lattice forms read the pinned lattices that are not
  // whole where they find no other.
  _pin_helpers_written = equality_over_continuous(*this, ast.get("constraints", Value::list()));
}

std::string GurobiCodeGenerator::_reify_scoped_comparison(const Value& cmp_node,
                                                          const Iterators& current_iterators) {
  const Value cmp = unwrap_parens(cmp_node);
  const Value& op = cmp.at("op");
  if (!is_truth_operator(op)) throw ValueError("Not a comparison: " + py_repr(op));
  if (!mentions_decision_variable(*this, cmp)) {
    // Over data Python decides it when the script runs.
    const std::string left = _expression_text(cmp.at("left"), current_iterators);
    const std::string right = _expression_text(cmp.at("right"), current_iterators);
    return "(1 if ((" + left + ") " + op.as_str() + " (" + right + ")) else 0)";
  }
  const std::string left = side_text(*this, cmp.at("left"), current_iterators);
  const std::string right = side_text(*this, cmp.at("right"), current_iterators);
  _ensure_logic_helpers();
  return "_zmr_truth(model, " + left + ", " + py_repr(op) + ", " + right + ")";
}

std::optional<std::string> GurobiCodeGenerator::_truth_value_text(
    const Value& node, const Iterators& current_iterators) {
  const Value cmp = truth_comparison(node);
  if (cmp.is_none() || !mentions_decision_variable(*this, cmp)) return std::nullopt;
  return _reify_scoped_comparison(cmp, current_iterators);
}

bool GurobiCodeGenerator::_constraint_logic_form(const std::string& op, const Value& left_node,
                                                 const Value& right_node,
                                                 const std::string& constr_name_prefix,
                                                 const Iterators& current_iterators) {
  const bool over_variables =
      mentions_decision_variable(*this, left_node) || mentions_decision_variable(*this, right_node);
  if (!over_variables) return false;
  const bool with_truth_values =
      holds_variable_comparison(*this, left_node) || holds_variable_comparison(*this, right_node);
  if (op != "!=" && !with_truth_values) return false;
  if (op == "<" || op == ">") {
    // Truth columns take whole values; a continuous column outside them leaves a strict row
    // without an exact margin, as in a plain comparison.
    if (continuous_outside_comparisons(*this, left_node) ||
        continuous_outside_comparisons(*this, right_node))
      throw SemanticError(refusal_text::strict_comparison(op));
  }
  const std::string left = side_text(*this, left_node, current_iterators);
  const std::string right = side_text(*this, right_node, current_iterators);
  _ensure_logic_helpers();
  _add_code_line("_zmr_row(model, " + left + ", " + py_repr(Value(op)) + ", " + right +
                 ", name=" + _format_name_expr(constr_name_prefix) + ")");
  return true;
}

}  // namespace zelmar::grb_emitter
