/*
 * Turns model text into a syntax tree or a Python script, and runs such a script in a child
 * process to get its JSON result. The parse helper stops after the front end, the compile helper
 * goes on to script text, and solve takes that text. Each solve works in a temporary directory of
 * its own, which is removed before the result is returned.
 */
#include "columns_test_support.hpp"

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

namespace zelmar::sparse_emitter::columns_test {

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

}  // namespace

Value model(Value declarations, const std::string& sense, Value expression, Value constraints) {
  return Value::dict({{"declarations", declarations},
                      {"objective", Value::dict({{"type", sense}, {"expression", expression}})},
                      {"constraints", constraints}});
}

std::pair<Value, Value> parse(const std::string& mod, const std::optional<std::string>& dat) {
  // Only a view of the caller's string, so dat has to stay alive during the parse. No data at all
  // stays distinct from an empty data text.
  std::optional<std::string_view> data;
  if (dat) data = *dat;
  platform::ParsedModel parsed = platform::parse_model(mod, data);
  return {parsed.ast, parsed.data_dict};
}

std::string compile_script(const std::string& mod, const std::optional<std::string>& dat) {
  return platform::OPLCompiler().compile_model(mod, dat, "scipy").code;
}

nlohmann::json solve(const std::string& script) {
  // A writable array, because mkdtemp replaces the X characters in place.
  char dir_template[] = "/tmp/zelmar_columns_testXXXXXX";
  if (!mkdtemp(dir_template)) throw std::runtime_error("mkdtemp failed");
  fs::path dir(dir_template);
  fs::path script_path = dir / "model.py";
  fs::path out_path = dir / "out.json";
  fs::path err_path = dir / "stderr.txt";
  write_file(script_path, script);

  std::vector<std::string> args = {ZELMAR_SE_COLUMNS_PYTHON, ZELMAR_SE_COLUMNS_HARNESS,
                                   script_path.string(), out_path.string()};
  // These pointers lead into the strings of args, so args must not change before the spawn. The
  // closing null marks the end of the list for posix_spawn.
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Printed output is dropped, as the result travels through out.json; stderr is kept for the
  // failure message.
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
  // Read before the directory goes, since the failure below quotes it.
  std::string err = fs::exists(err_path) ? read_file(err_path) : "";
  fs::remove_all(dir);
  // This records a failure without throwing, so the caller then receives a null JSON value.
  if (!ok) ADD_FAILURE() << "the script failed in Python:\n" << err;
  return result;
}

}  // namespace zelmar::sparse_emitter::columns_test
