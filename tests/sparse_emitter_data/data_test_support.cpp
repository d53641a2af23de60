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

Failure failure_of(const Value& ast, const Value& data) {
  SciPyCSCCodeGenerator gen(ast, data);
  try {
    gen._generate_data_declarations(gen.data_dict);
  } catch (const PyError& e) {
    return Failure{e.type_name(), e.what(), gen.scipy_code_lines};
  }
  return Failure{"", "", gen.scipy_code_lines};
}

std::map<std::string, std::string> python_values(const std::string& script,
                                                 const std::vector<std::string>& names) {
  PythonRun run = run_python(script, nlohmann::json::object(), names);
  // What the script printed goes to the test's log, where a failing case shows it.
  std::cout << run.out;
  std::cerr << run.err;
  std::map<std::string, std::string> shown;
  shown["!exit"] = std::to_string(run.exit_code);
  if (!run.result.is_null()) {
    nlohmann::json& j = run.result["shown"];
    for (const auto& name : names)
      shown[name] = j[name].is_null() ? "" : j[name].get<std::string>();
  }
  return shown;
}

}  // namespace zelmar::sparse_emitter::data_testing
