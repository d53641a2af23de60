// ConstraintBuildState: the state of one constraint build (one call of _build_constraints).
//
// The build's triplet lists, right-hand sides and row counters, its per-build caches and the
// operations that share them live here; the state is made at the start of a build and dropped at
// its end. Operations of the boolean machinery and the constraint dispatcher are members, so they
// all see the same lists, counters and caches.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "shared_types/eval_result.hpp"
#include "shared_types/ordered_map.hpp"
#include "shared_types/value.hpp"
#include "sparse_emitter/linear_coefs.hpp"
#include "sparse_emitter/linear_sum_plan.hpp"
#include "sparse_emitter/sparse_rows.hpp"
#include "sparse_emitter/types.hpp"

namespace zelmar::sparse_emitter {

class SciPyCSCCodeGenerator;

class ConstraintBuildState {
 public:
  explicit ConstraintBuildState(SciPyCSCCodeGenerator& generator);
  ConstraintBuildState(const ConstraintBuildState&) = delete;
  ConstraintBuildState& operator=(const ConstraintBuildState&) = delete;

  // Row counters: index of the next equality / inequality row.
  std::int64_t eq_row_idx = 0;
  std::int64_t ub_row_idx = 0;
  // Triplets and right-hand sides of the equality system (row . x == rhs).
  std::vector<std::int64_t> A_eq_rows;
  std::vector<std::int64_t> A_eq_cols;
  std::vector<double> A_eq_data;
  std::vector<double> b_eq;
  // The same for the inequality system (row . x <= rhs).
  std::vector<std::int64_t> A_ub_rows;
  std::vector<std::int64_t> A_ub_cols;
  std::vector<double> A_ub_data;
  std::vector<double> b_ub;
  // Negation column of a 0/1 column.
  OrderedMap<std::string, std::string> neg_cache;
  // Structural keys of boolean expressions, interned for the build: a flat key (a tag, leaf keys
  // and the ids of the operands' keys) -> its id; and id -> flat key. Equal ids are the same
  // expression over the same columns.
  OrderedMap<Value, std::int64_t, PyHash, PyEq> bool_key_ids;
  std::vector<Value> bool_keys;
  // Keys of the nodes met during one top-level call of _bool_expr_var (one environment), so that
  // a deep expression is keyed in time linear in its size.
  std::unordered_map<const void*, std::pair<Value, std::int64_t>> key_memo;
  Value key_memo_env;
  int bool_depth = 0;
  // Warnings about big-M values that no bound covers, said once each per build.
  std::set<std::string> big_m_warnings;
  // Per side node met in this build: whether it mentions decision variables (bit 0) and holds a
  // condition over them (bit 1). The node is held so that its address is not reused.
  std::unordered_map<const void*, std::pair<Value, int>> condition_scan_memo;
  // The constant 0/1 columns (0: false, 1: true) of this build, made on first use.
  std::optional<std::string> constant_columns[2];
  // The generator's structural cache and comparison truth cache themselves (they outlive builds).
  KeyedColumnCache& subtree_var_cache;
  KeyedColumnCache& comparison_truth_cache;
  // Owner of the columns, the line buffer and the caches.
  SciPyCSCCodeGenerator& generator;
  // Room for the terms of a planned sum, kept from row to row.
  PlannedTerms planned_terms;

  // Row protocol. A writer builds a RowBuilder over the current number of columns, then appends it
  // with its right-hand side; the kept entries go to the triplet lists under the current counter.
  // With advance=false the counter is left to the caller, which must add 1 before the next row.
  RowBuilder new_row() const;
  void append_eq_row(const RowBuilder& row, double rhs, bool advance = true);
  void append_ub_row(const RowBuilder& row, double rhs, bool advance = true);
  // The same for a row finished already (RowBuilder::finish).
  void append_eq_entries(const SparseRow& entries, double rhs, bool advance = true);
  void append_ub_entries(const SparseRow& entries, double rhs, bool advance = true);
  // The row of `entries` with every sign flipped (`>=` rows stated as `<=`).
  void append_negated_ub_entries(const SparseRow& entries, double rhs);
  // One inequality row from coefficients keyed by column name, added at their columns in map
  // order. A name that is no column is a SemanticError ("Variable '<name>' not indexed"): a row
  // that silently lost a term would state a different constraint.
  void add_ub(const CoefMap& row_coef_dict, double rhs);

  // A new 0/1 column named `name`, or `name` followed by "_1", "_2", ... when a column of that name
  // exists already (a model may name its own variables like auxiliary columns). Appended with
  // bounds [0, 1], integrality 1 and objective 0.0; not recorded in aux_created. Returns the name.
  std::string add_zero_one_column(const std::string& name);

  // Operations of one build.
  // A fresh 0/1 column "_baux" + len(aux_created), recorded in aux_created.
  std::string _new_aux();
  // (column name, polarity) of a constraint that compares a variable with 0 or 1 by "==".
  std::pair<std::string, int> _atomic_bool(const Value& node, const Value& env);
  // The key under which a comparison's truth column is cached: equal keys only for comparisons
  // that have the same truth under their environments.
  Value _comparison_key(const Value& node, const Value& env);
  // The 0/1 column that equals the truth of a comparison of two linear sides ("<=", ">=", "==",
  // "!="), exactly in both directions.
  std::string _comparison_truth_var(const Value& node, const Value& env);
  // The same for a strict comparison ("<", ">"), cached with the others.
  std::string _strict_comparison_truth_var(const Value& node, const Value& env);
  // Either of the two for a comparison whose cache key (_comparison_key) is known already.
  std::string comparison_truth_with_key(const Value& node, const Value& env, const Value& key);
  std::string strict_truth_column(const Value& node, const Value& env, const Value& key);
  // A new 0/1 column equal to the truth of `a.x + c op 0` (op "<=", ">=", "==", "<", ">"), given
  // M >= |a.x + c| + 1 over the columns' box: its rows are added, the cache is not touched.
  std::string reify_linear(const CoefMap& a, double c, const std::string& op, double M);
  // The same rows for the new 0/1 column `z` (made by the caller).
  void reify_linear_into(const std::string& z, const CoefMap& a, double c, const std::string& op,
                         double M);
  // Whether an expression holds a condition (a comparison, and, or, not, =>) over decision
  // variables, which a linear form counts by its 0/1 truth column.
  bool has_condition(const Value& expr);
  // Whether an expression mentions a decision variable (a column, a declared variable or an
  // aux_var), read from the same scan.
  bool mentions_variables(const Value& expr);
  // The truth of a condition over data alone (no decision variable in it), decided now; nullopt
  // for a condition that mentions a decision variable or whose value only the script knows.
  std::optional<bool> data_truth(const Value& node, const Value& env);
  // The value of a connective ("and", "or", "implies") whose left operand is over data alone and
  // decides it (false for "and", true for "or", false for "implies"); nullopt otherwise. The
  // right operand is not read, as the model's language reads it: `t == 1 || x[t-1] >= 1` at
  // t = 1 never reads x[0].
  std::optional<bool> decided_connective(const Value& node, const Value& env);
  // The linear form of an expression in which conditions over decision variables stand as
  // numbers (their truth columns), by column name: sums of conditions count the instances that
  // hold, weights scale them. Products need a factor without columns.
  std::pair<CoefMap, double> linear_form(const Value& expr, const Value& env);
  // A new truth column named "cmp_flag_" + the size of the comparison truth cache.
  std::string truth_column_name();
  // The truth columns of the instances of a sum whose body is a simple comparison, in instance
  // order; nullopt when `sum_node` is no such sum.
  std::optional<std::vector<std::string>> _sum_comparison_truth_vars(const Value& sum_node,
                                                                     const Value& env_local);
  // The 0/1 column whose value equals the truth of a boolean expression, exactly in both
  // directions; its defining rows are in the build's lists when it returns.
  std::string _bool_expr_var(const Value& node, const Value& env);
  // The interned structural key of a boolean expression under `env` (see bool_keys).
  std::int64_t bool_struct_key(const Value& node, const Value& env);
  // Columns of connectives over 0/1 columns, with their exact rows.
  std::string negation_column(const std::string& x);
  std::string and_column(const std::string& x, const std::string& y);
  std::string or_column(const std::string& x, const std::string& y);
  std::string xor_column(const std::string& x, const std::string& y);
  std::string xnor_column(const std::string& x, const std::string& y);
  std::string constant_column(bool value);
  // The column of a variable node when it denotes one 0/1 column (integrality 1, bounds within
  // [0, 1]); nullopt otherwise.
  std::optional<std::string> zero_one_column_of(const Value& node, const Value& env);
  // Lowers one constraint node into rows and auxiliary columns.
  void handle_constraint(const Value& constr, const Value& env,
                         const std::optional<std::string>& constr_name_prefix = std::nullopt);
};

}  // namespace zelmar::sparse_emitter
