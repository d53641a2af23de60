#include "data_test_support.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>

#include "platform/compiler/core/dat_parser.hpp"
#include "platform/compiler/core/model_compiler.hpp"
#include "shared_types/errors.hpp"
#include "sparse_emitter/sparse_emitter.hpp"

extern char** environ;

namespace zelmar::sparse_emitter::data_testing {

namespace fs = std::filesystem;

Section section_of(const std::string& mod, const std::string& dat_text) {
  platform::ParsedModel parsed = platform::parse_model(mod, std::string_view(dat_text));
  return section_with(parsed.ast, parsed.data_dict);
}

Value ast_of(const std::string& mod, const std::string& dat_text) {
  return platform::parse_model(mod, std::string_view(dat_text)).ast;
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

Value model(const Value& declarations) {
  return Value::dict({{"declarations", declarations},
                      {"objective", Value::dict({{"type", "minimize"}, {"expression", num(0)}})},
                      {"constraints", Value::list()}});
}

Value num(const Value& v) { return Value::dict({{"type", "number"}, {"value", v}}); }

Value name_node(const std::string& id) { return Value::dict({{"type", "name"}, {"value", id}}); }

Value binop(const std::string& op, const Value& left, const Value& right) {
  return Value::dict({{"type", "binop"}, {"op", op}, {"left", left}, {"right", right}});
}

Value set_dim(const std::string& set) {
  return Value::dict({{"type", "named_set_dimension"}, {"name", set}});
}

Value range_dim(const std::string& range) {
  return Value::dict({{"type", "named_range_dimension"}, {"name", range}});
}

Value range_dim(const std::string& range, const Value& start, const Value& end) {
  return Value::dict(
      {{"type", "named_range_dimension"}, {"name", range}, {"start", start}, {"end", end}});
}

Value range_decl(const std::string& name, const Value& start, const Value& end) {
  return Value::dict(
      {{"type", "range_declaration_inline"}, {"name", name}, {"start", start}, {"end", end}});
}

std::string joined(const std::vector<std::string>& lines) {
  std::string s;
  for (std::size_t i = 0; i < lines.size(); ++i) s += (i ? "\n" : "") + lines[i];
  return s;
}

namespace {

std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

}  // namespace

std::map<std::string, std::string> python_values(const std::string& script,
                                                 const std::vector<std::string>& names) {
  char dir_template[] = "/tmp/zelmar_se_data_testXXXXXX";
  if (!mkdtemp(dir_template)) throw std::runtime_error("mkdtemp failed");
  fs::path dir(dir_template);
  fs::path script_path = dir / "model.py", out_path = dir / "out.json";
  {
    std::ofstream out(script_path, std::ios::binary);
    out << script;
  }
  std::vector<std::string> args = {ZELMAR_SE_DATA_PYTHON, ZELMAR_SE_DATA_HARNESS,
                                   script_path.string(), out_path.string()};
  args.insert(args.end(), names.begin(), names.end());
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
    throw std::runtime_error("cannot start " + args[0]);
  int status = 0;
  waitpid(pid, &status, 0);

  std::map<std::string, std::string> shown;
  shown["!exit"] = std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1);
  if (fs::exists(out_path)) {
    nlohmann::json j = nlohmann::json::parse(read_file(out_path));
    for (const auto& name : names)
      shown[name] = j[name].is_null() ? "" : j[name].get<std::string>();
  }
  fs::remove_all(dir);
  return shown;
}

}  // namespace zelmar::sparse_emitter::data_testing
