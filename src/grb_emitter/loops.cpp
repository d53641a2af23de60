// forall blocks of the Gurobi script: loop headers, index guards and the body's constraints.
#include "grb_emitter/grb_emitter.hpp"

namespace zelmar::grb_emitter {

void GurobiCodeGenerator::_constraint_forall_constraint(const Value&, const std::string&,
                                                        const Iterators&) {
  throw NotImplementedError("forall blocks of the Gurobi back end are not built yet");
}

std::pair<std::vector<std::string>, std::vector<std::string>>
GurobiCodeGenerator::_extract_forall_loops(const Value&, const Iterators&) {
  throw NotImplementedError("forall loops of the Gurobi back end are not built yet");
}

std::string GurobiCodeGenerator::_construct_loop_header(const std::vector<std::string>&,
                                                        const std::vector<std::string>&) {
  throw NotImplementedError("forall loop headers of the Gurobi back end are not built yet");
}

void GurobiCodeGenerator::_emit_forall_inner_constraints(const Value&, const std::string&,
                                                         const std::vector<std::string>&,
                                                         const Iterators&) {
  throw NotImplementedError("forall bodies of the Gurobi back end are not built yet");
}

std::pair<std::vector<std::string>, std::vector<std::string>>
GurobiCodeGenerator::_active_scope_iterators(const Iterators&, const std::vector<std::string>&) {
  throw NotImplementedError("loop scopes of the Gurobi back end are not built yet");
}

std::string GurobiCodeGenerator::_format_scope_key_expr(const std::vector<std::string>&,
                                                        const Iterators&) {
  throw NotImplementedError("loop scope keys of the Gurobi back end are not built yet");
}

}  // namespace zelmar::grb_emitter
