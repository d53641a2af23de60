// One call of the constraint dispatcher: the node, its environment and the steps that lower it.
//
// ConstraintBuildState::handle_constraint makes one ConstraintLowering per node (and per forall
// instance) and runs it. The call's state (the node, the environment, the sides the chain of forms
// reads and rewrites, the implication flag and the relation of the boolean-relation form) lives
// here, so the forms, each in the file of what it handles, share it as members:
//   dispatcher.cpp              entry, the forms, generic row, forall
//   implications.cpp            implications
//   constraint_form_context.cpp the form helpers that read the call's environment or rows
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "shared_types/eval_result.hpp"
#include "shared_types/value.hpp"
#include "sparse_emitter/constraint_build_state.hpp"

namespace zelmar::sparse_emitter {

class SciPyCSCCodeGenerator;

// A linear form a.x + c over column names.
struct LinearForm {
  CoefMap a;
  double c = 0.0;
};

// A 0/1 quantity that switches rows on: the column itself (positive) or one minus it.
struct FlagLiteral {
  std::string column;
  bool positive = true;
};

// What the counted-comparison recogniser found: the comparison inside the sum, the number it is
// compared with, and the sum (parentheses removed). It reads shapes only; the sum's instances are
// sum_instances of it.
struct SumOfComparisons {
  bool found = false;
  Value inner;
  Value k;
  Value sum_node;
};

class ConstraintLowering {
 public:
  ConstraintLowering(ConstraintBuildState& build, const Value& constr, const Value& env);

  // Lowers the node: entry checks, pre-passes, then the branch of its type.
  void run();

  // ---- Form helpers that read the call's context (constraint_form_context.cpp) ----

  // True when `node` names a declared parameter that neither the model nor the data gives a
  // value (the indices of an indexed name are not looked at).
  bool _is_unbound_param_node(const Value& node) const;
  // The column name of a variable node under the call's environment.
  std::string _var_name(const Value& node);
  // A variable node that denotes a column with integrality 1 and bounds 0 and 1.
  bool _is_decl_bool_var(const Value& node);
  // The 0/1 column of a boolean expression, or nullopt when it has none.
  std::optional<std::string> _try_expr(const Value& node);
  // A "+" tree of declared boolean variables and numbers: each variable with its multiplicity
  // (x + x counts x twice), and the sum of the numbers; nullopt for any other shape.
  std::optional<std::pair<CoefMap, double>> _collect_sum(const Value& node);
  // sum(...) (comparison) >= or == a number.
  SumOfComparisons _detect_sum_of_comparisons(const Value& left, const Value& right,
                                              const Value& op_sym_top);
  // The environments of a sum's instances that pass its filter, in iteration order.
  std::vector<Value> sum_instances(const Value& sum_node);
  // Implication sides as the implication forms read them: comparisons compared with true are
  // the comparisons; any other condition compared with a truth value (a conjunction included) is
  // its truth column, `aux_var == 1` (or 0).
  std::pair<Value, Value> _normalize_implication_nodes(const Value& ant, const Value& cons);
  // The linear form of an implication side (names resolved under the environment: loop
  // variables and parameters are values); a side that is no expression node is a SemanticError.
  LinearForm _lin_imp(const Value& expr);
  // left - right.
  LinearForm _diff_imp(const Value& left, const Value& right);
  // The consequent left - right, to hold `op` 0.
  LinearForm _emit_consequent(const Value& cons_node);
  // One inequality row: coef_dict plus flag_coef on the flag column <= rhs, under the current
  // ub_row_idx, which the caller advances.
  void _add_le(const CoefMap& coef_dict, double flag_coef, double rhs);
  // One row relating the 0/1 columns lhs_var and rhs_var by rel_op; "eq" or "ub" tells the
  // system; the caller advances that counter.
  std::string _emit_bool_relation(const std::string& lhs_var, const std::string& rhs_var);
  // (column, polarity) of a leaf `v == 1` / `v == 0` where v is a 0/1 column; SemanticError for
  // every other leaf.
  std::pair<std::string, int> resolve_var_and_polarity(const Value& atom);
  // Lowers every conjunct of an "and" tree as a constraint of its own.
  void _emit_conj(const Value& node);

  ConstraintBuildState& build;
  SciPyCSCCodeGenerator& gen;
  // The node and its iterator environment (never changed in place).
  Value constr;
  Value env;
  // Chain locals of the constraint branch: the two sides and the operator.
  Value left;
  Value right;
  Value op_sym_top;
  Value op_sym;
  // The implication flag column and the relation of the boolean-relation form.
  std::string flag_name;
  std::string rel_op;

 private:
  void constraint_branch();
  // A relation "==" or "!=" of two booleans of which one is a condition over decision variables
  // (a condition standing alone, `x <= 3 || y >= 2;`, is that condition == true): lowered through
  // the relation's truth column, fixed to 1. False when the node is no such relation.
  bool boolean_relation();
  void forall_branch();
  // `A => B` (implications.cpp): B's rows switched on by the exact truth column of A.
  void implication_branch();
  // The truth of `v == 1` / `v == 0` (either order) over a 0/1 column v: v itself, or its negation
  // column; nullopt for any other node.
  std::optional<std::string> zero_one_literal_column(const Value& node);
  // The rows that make `node` hold wherever flag_name is 1 and ask nothing where it is 0.
  void enforce_under_flag(const Value& node);
  // The "and" or "or" operand that the constraint asserts true (`X == true`, `X != false`, either
  // order, parentheses removed; `A && B;` reads `(A && B) == true`), or None.
  Value asserted_connective() const;
  // A disjunction asserted true: one row over 0/1 literals, or one flag per disjunct of
  // comparisons with the disjunct's rows under it.
  void asserted_disjunction(const Value& tree);
  // `A == B`, `A <= B`, `A >= B` between two conditions: one row over their truth columns.
  bool relation_of_conditions();
  // `!=` between numeric sides over decision variables: the truth column of the inequality
  // (d <= -m or d >= m, m the margin), fixed to 1.
  void not_equal_row();
  // The last form of the chain: one row from the linear forms of the two sides (conditions over
  // decision variables in them standing as their truth columns).
  void generic_linear_row();
  // generic_linear_row for a left side that is one planned sum; false when it does not apply.
  bool planned_sum_row();
  // The same row when a side holds such a condition.
  void condition_row();
  // Writes `row op rhs` for the constraint's operator (whole thresholds over whole rows).
  void finish_row(const RowBuilder& row, double rhs);
  void finish_row(const SparseRow& entries, double rhs);
  // A row over one column (a.x op rhs) bounds that column at every feasible point: the bound is
  // recorded under the column's name for the big-M sizing of later comparisons.
  void record_column_bound(const SparseRow& entries, const std::string& op, double rhs);
};

}  // namespace zelmar::sparse_emitter
