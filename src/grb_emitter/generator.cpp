#include "grb_emitter/grb_emitter.hpp"

namespace zelmar::grb_emitter {

logging::Logger& module_logger() {
  static logging::Logger& logger = logging::Logger::get("zelmar.grb_emitter");
  return logger;
}

GurobiCodeGenerator::GurobiCodeGenerator(Value ast_in, Value data_dict_in)
    : ast(std::move(ast_in)) {
  (void)data_dict_in;
}

void GurobiCodeGenerator::_add_code_line(const std::string& line) {
  std::string text(static_cast<std::size_t>(indent_level) * 4, ' ');
  text += line;
  gurobi_code_lines.push_back(std::move(text));
}

std::string GurobiCodeGenerator::generate_code() {
  throw NotImplementedError("the Gurobi back end is being built");
}

}  // namespace zelmar::grb_emitter
