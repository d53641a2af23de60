// Shape tests shared by the boolean expression columns and their structural keys.
#pragma once

#include <optional>

#include "shared_types/value.hpp"
#include "sparse_emitter/constraint_build_state.hpp"

namespace zelmar::sparse_emitter {

// The truth a side stands for when it is compared by "==" or "!=" with a boolean operand: a
// boolean literal, or the number 0 or 1. nullopt for anything else.
std::optional<bool> truth_literal(const Value& node);

// Whether a node compares two sides: a boolean "binop" with a comparison operator, or a
// "constraint" node with one.
bool is_comparison_node(const Value& node);
// A comparison node ("binop" or "constraint") as the boolean binop of the same comparison.
Value as_comparison_binop(const Value& node);

// Whether `node` (parentheses removed) is a boolean operand that has a 0/1 column of its own: a
// connective (and, or, not, implies), an aux_var, a comparison, or a variable that denotes one
// 0/1 column. Literals are not operands: they are constants of the comparison they stand in.
bool is_bool_operand(ConstraintBuildState& state, const Value& node, const Value& env);

}  // namespace zelmar::sparse_emitter
