/*
 * Runs the data section of a fresh generator and hands back what it left behind. Model and data
 * text is parsed first, while hand-built values go straight in. The section works on the
 * generator's own data_dict, so the mapping returned is the one it may have changed.
 */
#include "data_test_support.hpp"

#include <iostream>

#include "platform/compiler/core/dat_parser.hpp"
#include "shared_types/errors.hpp"
#include "sparse_emitter/sparse_emitter.hpp"

namespace zelmar::sparse_emitter::data_testing {

Section section_of(const std::string& mod, const std::string& dat_text) {
  auto [ast, data] = parse(mod, dat_text);
  return section_with(ast, data);
}

Value ast_of(const std::string& mod, const std::string& dat_text) {
  return parse(mod, dat_text).first;
}

Value dat(const std::string& text) { return platform::parse_dat(text); }

Section section_with(const Value& ast, const Value& data) {
  SciPyCSCCodeGenerator gen(ast, data);
  gen._generate_data_declarations(gen.data_dict);
  return Section{gen.scipy_code_lines, gen.data_dict};
}

// The generator lives outside the try block so that lines written before the error can still be
// returned. Exceptions other than PyError pass through.
Failure failure_of(const Value& ast, const Value& data) {
  SciPyCSCCodeGenerator gen(ast, data);
  try {
    gen._generate_data_declarations(gen.data_dict);
  } catch (const PyError& e) {
    return Failure{e.type_name(), e.what(), gen.scipy_code_lines};
  }
  return Failure{"", "", gen.scipy_code_lines};
}

}  // namespace zelmar::sparse_emitter::data_testing
