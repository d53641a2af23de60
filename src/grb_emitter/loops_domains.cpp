// Domains of loops (ranges, declared ranges and sets) and index conditions of the Gurobi script.
#include "grb_emitter/grb_emitter.hpp"

namespace zelmar::grb_emitter {

std::string GurobiCodeGenerator::_forall_range_expr(const Value&, const Iterators&) {
  throw NotImplementedError("loop domains of the Gurobi back end are not built yet");
}

std::string GurobiCodeGenerator::_emit_range_from_declaration(const std::string&,
                                                              const Iterators&, bool) {
  throw NotImplementedError("declared ranges of the Gurobi back end are not built yet");
}

std::optional<std::string> GurobiCodeGenerator::_emit_set_name_if_declared(const std::string&) {
  throw NotImplementedError("declared sets of the Gurobi back end are not built yet");
}

std::string GurobiCodeGenerator::_emit_index_condition(const Value&, const Iterators&) {
  throw NotImplementedError("index conditions of the Gurobi back end are not built yet");
}

}  // namespace zelmar::grb_emitter
