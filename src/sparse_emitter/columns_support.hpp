// Shared by the builders of the model's own columns (scalar and indexed decision variables): the
// bounds and integrality of each variable type, and the one way a model column is added.
#pragma once

#include <string>
#include <vector>

#include "shared_types/errors.hpp"
#include "shared_types/value.hpp"
#include "sparse_emitter/types.hpp"

namespace zelmar::sparse_emitter {

class SciPyCSCCodeGenerator;

// Bounds entry and integrality flag that a declaration's `var_type` gives every column of it.
// The texts are compared exactly; anything else (None included) is a free continuous column.
struct ColumnKind {
  BoundPair bounds;
  int integral = 0;
};
ColumnKind column_kind(const Value& var_type);

// Appends the column `name` to the three lists under construction and enters it in the
// generator's var_indices at its position. Returns false, and changes nothing, when a column of
// that name exists already: two columns under one name could not be told apart in the solution
// (var_indices would keep only the later one), so the caller reports the clash.
bool add_model_column(SciPyCSCCodeGenerator& gen, const std::string& name, const ColumnKind& kind,
                      std::vector<std::string>& var_names, std::vector<BoundPair>& bounds,
                      std::vector<int>& integrality);

// The error for a column name that an earlier column already has. `decl` is the declaration that
// made the second column (its name and, when the compiler gave one, its line are reported);
// `index` is the index value or combination of that column, None for a scalar variable.
SemanticError duplicate_column_error(const std::string& name, const Value& decl,
                                     const Value& index);

}  // namespace zelmar::sparse_emitter
