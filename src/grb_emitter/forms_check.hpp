// Forms the Gurobi script cannot state, refused while it is generated with the texts of the
// default back end and the place of the statement: a product of two factors that both read
// decision variables inside a condition (a comparison stated through its truth column, a side of
// an implication, an operand of && || !, a != over decision variables) or in a strict comparison,
// where the script's rows need linear sides; and a division by a decision variable anywhere. A
// product of variables in a row or the objective themselves is gurobipy's quadratic form and stays.
#pragma once

#include "grb_emitter/reach_support.hpp"
#include "shared_types/value.hpp"

namespace zelmar::grb_emitter {

// Checks one constraint of the model's list (every statement inside it); a refusal is a
// SemanticError marked with the place of the innermost statement it is found in.
void refuse_unwritable_forms(reach::Model& model, const Value& constraint);
// Checks the objective's expression; a refusal is marked with the objective's place.
void refuse_unwritable_forms_in_objective(reach::Model& model, const Value& objective);

}  // namespace zelmar::grb_emitter
