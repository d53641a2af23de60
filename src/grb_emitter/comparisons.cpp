// Comparison constraints of the Gurobi script.
#include "grb_emitter/grb_emitter.hpp"

namespace zelmar::grb_emitter {

void GurobiCodeGenerator::_constraint_constraint(const Value&, const std::string&,
                                                 const Iterators&) {
  throw NotImplementedError("comparison constraints of the Gurobi back end are not built yet");
}

}  // namespace zelmar::grb_emitter
