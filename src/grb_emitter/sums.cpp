// Sums of the Gurobi script: gp.quicksum over the sum's loops.
#include "grb_emitter/grb_emitter.hpp"

namespace zelmar::grb_emitter {

Value GurobiCodeGenerator::_expr_sum(const Value&, const Iterators&, bool) {
  throw NotImplementedError("sums of the Gurobi back end are not built yet");
}

}  // namespace zelmar::grb_emitter
