/*
 * Runs the data-declaration step of the Gurobi generator by itself and hands back either what it
 * left behind or the error it raised. Model and data text is parsed first and then takes the same
 * path as a hand-built AST.
 */
#include "data_support.hpp"

#include <iostream>

#include "grb_emitter/grb_emitter.hpp"
#include "shared_types/errors.hpp"

namespace zelmar::grb_emitter::data_testing {

std::string Section::text() const { return joined(lines); }

namespace {

// Sets data_dict only if the constructor left it without a dict; an existing mapping stays as it
// is.
GurobiCodeGenerator& prepared(GurobiCodeGenerator& gen, const Value& data) {
  // The section is handed the generator's own mapping, as the script driver hands it.
  if (!gen.data_dict.is_dict()) gen.data_dict = data;
  return gen;
}

}  // namespace

Section section_with(const Value& ast, const Value& data) {
  GurobiCodeGenerator gen(ast, data);
  prepared(gen, data)._generate_data_declarations(gen.data_dict);
  return Section{gen.gurobi_code_lines, gen.data_dict, gen.dict_params};
}

Section section_of(const std::string& mod, const std::string& dat) {
  auto [ast, data] = parse(mod, dat);
  return section_with(ast, data);
}

std::string failure_with(const Value& ast, const Value& data) {
  GurobiCodeGenerator gen(ast, data);
  // The generator is built outside the lambda, so only errors of the section itself become text.
  return zelmar::testing::error_of(
      [&] { prepared(gen, data)._generate_data_declarations(gen.data_dict); });
}

std::string failure_of(const std::string& mod, const std::string& dat) {
  auto [ast, data] = parse(mod, dat);
  return failure_with(ast, data);
}

}  // namespace zelmar::grb_emitter::data_testing
