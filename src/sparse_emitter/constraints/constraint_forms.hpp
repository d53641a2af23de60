// The constraint-form helpers: the node tests with which the dispatcher chooses an encoding, and
// the pieces of the forms it lowers.
//
// The tests here look at node shapes only (and, where named, at the declarations); they never
// change a node. Tests and operations that need the call's environment, its flag column or the
// build's rows are members of ConstraintLowering (dispatcher.hpp).
//
// A recogniser never changes the meaning of what it recognises: a shortcut that is exact only
// for 0/1 columns asks for 0/1 columns, and a comparison is read with its own operator.
#pragma once

#include <initializer_list>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "shared_types/eval_result.hpp"
#include "shared_types/value.hpp"

namespace zelmar::sparse_emitter {

class SciPyCSCCodeGenerator;

// ---- Node tests ----

// A "name" or "indexed_name" node.
bool _is_var(const Value& n);
// A "number" node (its value is not read).
bool _is_num(const Value& n);
// A "number" node whose value equals 0 or 1 (1, 1.0 and true are 1).
bool _is_number_01(const Value& node);
// A "number" node whose value equals one of `vals`.
bool _is_number_literal(const Value& node, std::initializer_list<double> vals);
// A "number" node whose value equals 1.
bool is_one(const Value& n);
// A "number" node whose value has a magnitude below 1e-12; a number node without a numeric value
// is a TypeError.
bool _is_zero_number(const Value& n);
// A "boolean_literal" node (its value is not read).
bool _is_bool_literal(const Value& node);
// A "boolean_literal" node whose value is the boolean true itself (the number 1 is not).
bool _is_true(const Value& x);
// An "and" or "or" node.
bool is_and_or(const Value& node);
// A node whose type is neither "name" nor "indexed_name" (a node without type included).
bool _is_composite_boolean(const Value& expr_node);
// A "binop" with op ">=", "<=", "==", ">" or "<" ("sem_type" not read, parentheses not removed).
bool _is_comparison(const Value& n);

// ---- Boolean trees ----

// A "constraint" node comparing a variable with the number 0 or 1 by "==", in either order.
bool _is_atomic_bool(const Value& node);
// An atom, or an "and" / "or" / "not" node whose leaves are all atoms.
bool _is_bool_tree(const Value& node);
// An operand that may stand on a side of "!=" between two boolean expressions: a boolean
// literal, a boolean binop, a "constraint" "==" with a variable side, an "and", "or" or "not".
bool is_bool_expr(const Value& e);
// Whether a 0/1 column compared by `op` with `r` holds for both of its values (">=" 0, "<=" 1).
bool _is_tautology_bool_aux(const Value& op, const Value& r);

// ---- Declared boolean variables ----

// A variable node whose identifier is declared a boolean decision variable ("dvar" or
// "dvar_indexed" with var_type "boolean"), whatever its indices.
bool _is_boolean_var(SciPyCSCCodeGenerator& gen, const Value& node);

// ---- Sum forms ----

// sum(...) weight * B with B a composite boolean expression: the sum node, the weight operand as
// written and B without parentheses.
struct WeightedBoolSum {
  Value sum_node;
  Value weight;
  Value boolean;
};
// `unwrap_outer`: the sum itself may stand in parentheses (the early form of the chain); the late
// form passes a side already unwrapped.
std::optional<WeightedBoolSum> weighted_bool_sum(const Value& node, bool unwrap_outer);
inline std::optional<WeightedBoolSum> _weighted_bool_sum_early(const Value& node) {
  return weighted_bool_sum(node, true);
}
inline std::optional<WeightedBoolSum> _weighted_bool_sum(const Value& node) {
  return weighted_bool_sum(node, false);
}
// A "sum" node whose body (parentheses removed) is a comparison by _is_comparison.
bool _sum_of_comparisons(const Value& node);

// ---- Implication sides ----

// The variable side of `variable == val` (either order) of a "constraint" node, or None. A
// constraint "==" without both sides is a KeyError.
Value _extract_var_eq_val(const Value& node, double val);
// The variable side of `variable == 1` (either order), or None; absent sides read as None.
Value _is_var_eq_one(const Value& cnode);
// The variable of `variable > 0` (the variable on the left), or None. Only the strict operator
// says "positive": `x >= 0` is a different condition.
Value _is_single_var_gt_zero(const Value& cnode);
// A comparison compared by "==" with the literal true (either side, the comparison alone or in one
// pair of parentheses) as the constraint node of that comparison; any other node unchanged.
Value _unwrap_bool_eq_true(const Value& node);

// ---- Conjunctions and disjunctions ----

// The disjunctive form of an "or" tree: one list of comparison nodes per disjunct (an "and" of
// comparisons is one disjunct, its comparisons last operand first). A leaf that is no linear
// comparison, or a strict one, is a SemanticError "boolean leaf".
std::vector<std::vector<Value>> _disjuncts(SciPyCSCCodeGenerator& gen, const Value& node_or);

// ---- Recorded bounds ----

// The larger of `val` and the recorded lower bound of `symbol` (none: -inf) becomes its recorded
// lower bound; likewise the smaller for the upper bound; _tighten_bounds does both.
void _tighten_lower_bound(SciPyCSCCodeGenerator& gen, const std::string& symbol, double val);
void _tighten_upper_bound(SciPyCSCCodeGenerator& gen, const std::string& symbol, double val);
void _tighten_bounds(SciPyCSCCodeGenerator& gen, const std::string& symbol, double val);

}  // namespace zelmar::sparse_emitter
