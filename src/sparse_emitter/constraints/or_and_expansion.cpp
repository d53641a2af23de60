// Linear-comparison test, boolean chain flattening, OR and AND expansion of comparisons.
#include "sparse_emitter/not_built.hpp"
#include "sparse_emitter/sparse_emitter.hpp"

namespace zelmar::sparse_emitter {

bool SciPyCSCCodeGenerator::_is_linear_comparison(const Value&) {
  not_built("SciPyCSCCodeGenerator._is_linear_comparison");
}
std::vector<Value> SciPyCSCCodeGenerator::_flatten_bool(const Value&, const std::string&) {
  not_built("SciPyCSCCodeGenerator._flatten_bool");
}
void SciPyCSCCodeGenerator::_linearize_or(const std::vector<Value>&, const Value&) {
  not_built("SciPyCSCCodeGenerator._linearize_or");
}
void SciPyCSCCodeGenerator::_expand_and(const std::vector<Value>&, const Value&) {
  not_built("SciPyCSCCodeGenerator._expand_and");
}

}  // namespace zelmar::sparse_emitter
