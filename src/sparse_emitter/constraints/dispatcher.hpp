// One call of the constraint dispatcher: the node, its environment and the steps that lower it.
//
// ConstraintBuildState::handle_constraint makes one ConstraintLowering per node (and per forall
// instance) and runs it. The call's state (the node, the environment, the sides the chain of forms
// reads and rewrites) lives here, so the forms, each in the file of what it handles, share it as
// members. Forms that are not lowered yet are refused by name (NotImplementedError) before the
// generic linear row could mistake them for a linear constraint.
#pragma once

#include <string>

#include "shared_types/value.hpp"
#include "sparse_emitter/constraint_build_state.hpp"

namespace zelmar::sparse_emitter {

class SciPyCSCCodeGenerator;

class ConstraintLowering {
 public:
  ConstraintLowering(ConstraintBuildState& build, const Value& constr, const Value& env);

  // Lowers the node: entry checks, then the branch of its type.
  void run();

  // True when `node` names a declared parameter that neither the model nor the data gives a
  // value (the indices of an indexed name are not looked at).
  bool _is_unbound_param_node(const Value& node) const;

  ConstraintBuildState& build;
  SciPyCSCCodeGenerator& gen;
  // The node and its iterator environment (never changed in place).
  Value constr;
  Value env;
  // Chain locals of the constraint branch: the two sides and the operator.
  Value left;
  Value right;
  Value op_sym_top;

 private:
  void constraint_branch();
  // A relation "==" or "!=" of two booleans of which one is a condition over decision variables
  // (a condition standing alone, `x <= 3 || y >= 2;`, is that condition == true): lowered through
  // the relation's truth column, fixed to 1. False when the node is no such relation.
  bool boolean_relation();
  void forall_branch();
  // Raises NotImplementedError naming the form when the node needs a form that is not lowered
  // yet; returns when the generic linear row states the constraint exactly.
  void refuse_unlowered_forms() const;
  // The last form of the chain: one row from the linear forms of the two sides.
  void generic_linear_row();
  // A row over one column (a.x op rhs) bounds that column at every feasible point: the bound is
  // recorded under the column's name for the big-M sizing of later comparisons.
  void record_column_bound(const RowBuilder& row, const std::string& op, double rhs);
};

}  // namespace zelmar::sparse_emitter
