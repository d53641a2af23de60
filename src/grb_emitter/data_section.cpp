// The data section of the Gurobi script (GurobiCodeGenerator::_generate_data_declarations).
#include "grb_emitter/grb_emitter.hpp"

namespace zelmar::grb_emitter {

void GurobiCodeGenerator::_generate_data_declarations(Value data_dict_in) {
  (void)data_dict_in;
  throw NotImplementedError("the Gurobi data section is not built yet");
}

}  // namespace zelmar::grb_emitter
