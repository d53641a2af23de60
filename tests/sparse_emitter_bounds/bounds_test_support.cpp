#include "bounds_test_support.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "platform/compiler/core/model_compiler.hpp"
#include "platform/compiler/opl_compiler.hpp"

extern char** environ;

namespace zelmar::sparse_emitter::bounds_test {

namespace fs = std::filesystem;

namespace {

std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void write_file(const fs::path& p, const std::string& text) {
  std::ofstream out(p, std::ios::binary);
  out << text;
  if (!out) throw std::runtime_error("cannot write " + p.string());
}

std::size_t column(const SciPyCSCCodeGenerator& gen, const std::string& name) {
  const std::int64_t* pos = gen.var_indices.find(name);
  if (!pos) throw std::runtime_error("no column " + name);
  return static_cast<std::size_t>(*pos);
}

}  // namespace

std::unique_ptr<SciPyCSCCodeGenerator> columns_of(const std::string& mod, const std::string& dat) {
  platform::ParsedModel parsed = dat.empty() ? platform::parse_model(mod, std::nullopt)
                                             : platform::parse_model(mod, std::string_view(dat));
  auto gen = std::make_unique<SciPyCSCCodeGenerator>(parsed.ast, parsed.data_dict);
  gen->_generate_data_declarations(gen->data_dict);
  gen->_build_variables();
  return gen;
}

std::vector<BoundPair> declared_bounds_of(const std::string& mod, const std::string& dat) {
  platform::ParsedModel parsed = dat.empty() ? platform::parse_model(mod, std::nullopt)
                                             : platform::parse_model(mod, std::string_view(dat));
  Value ast = parsed.ast.clone();
  ast.set("constraints", Value::list());
  SciPyCSCCodeGenerator gen(ast, parsed.data_dict);
  gen._generate_data_declarations(gen.data_dict);
  gen._build_variables();
  return gen.bounds;
}

Value constraint_node(const SciPyCSCCodeGenerator& gen, std::size_t k) {
  return gen.ast.at("constraints")[k];
}

std::string bounds_text(const std::vector<BoundPair>& bounds) {
  std::vector<Value> entries;
  for (const BoundPair& b : bounds) entries.push_back(Value::list({b.lower, b.upper}));
  return py_repr(Value::list(std::move(entries)));
}

std::string bounds_of(const SciPyCSCCodeGenerator& gen, const std::string& name) {
  const BoundPair& b = gen.bounds.at(column(gen, name));
  return py_repr(Value::list({b.lower, b.upper}));
}

void set_bounds(SciPyCSCCodeGenerator& gen, const std::string& name, Value lower, Value upper) {
  gen.bounds.at(column(gen, name)) = BoundPair{std::move(lower), std::move(upper)};
}

void record_bounds(SciPyCSCCodeGenerator& gen, const std::string& key, Value lower, Value upper) {
  if (!gen._collected_lbs) gen._collected_lbs.emplace();
  if (!gen._collected_ubs) gen._collected_ubs.emplace();
  if (!lower.is_none()) gen._collected_lbs->set(key, lower.as_float());
  if (!upper.is_none()) gen._collected_ubs->set(key, upper.as_float());
}

std::string compile_script(const std::string& mod, const std::string& dat) {
  std::optional<std::string> data;
  if (!dat.empty()) data = dat;
  return platform::OPLCompiler().compile_model(mod, data, "scipy").code;
}

nlohmann::json solve(const std::string& script) {
  char dir_template[] = "/tmp/zelmar_bounds_testXXXXXX";
  if (!mkdtemp(dir_template)) throw std::runtime_error("mkdtemp failed");
  fs::path dir(dir_template);
  fs::path script_path = dir / "model.py";
  fs::path out_path = dir / "out.json";
  fs::path err_path = dir / "stderr.txt";
  write_file(script_path, script);

  std::vector<std::string> args = {ZELMAR_SE_BOUNDS_PYTHON, ZELMAR_SE_BOUNDS_HARNESS,
                                   script_path.string(), out_path.string()};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0600);
  pid_t pid = 0;
  int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) {
    fs::remove_all(dir);
    throw std::runtime_error("cannot start " + args[0]);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  nlohmann::json result;
  bool ok = WIFEXITED(status) && WEXITSTATUS(status) == 0 && fs::exists(out_path);
  if (ok) result = nlohmann::json::parse(read_file(out_path));
  std::string err = fs::exists(err_path) ? read_file(err_path) : "";
  fs::remove_all(dir);
  if (!ok) ADD_FAILURE() << "the script failed in Python:\n" << err;
  return result;
}

}  // namespace zelmar::sparse_emitter::bounds_test
