// 0/1 columns for boolean expressions (AND, OR, NOT, XOR and equality links), with caching.
#include "sparse_emitter/not_built.hpp"
#include "sparse_emitter/sparse_emitter.hpp"

namespace zelmar::sparse_emitter {

std::string ConstraintBuildState::_bool_expr_var(const Value&, const Value&) {
  not_built("ConstraintBuildState._bool_expr_var");
}

}  // namespace zelmar::sparse_emitter
