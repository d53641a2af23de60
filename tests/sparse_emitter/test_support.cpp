#include "test_support.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

extern char** environ;

namespace zelmar::sparse_emitter::testing {

namespace fs = std::filesystem;

Value number(const Value& v) { return Value::dict({{"type", "number"}, {"value", v}}); }

Value model(Value declarations, const std::string& sense, Value expression, Value constraints) {
  return Value::dict({{"declarations", declarations},
                      {"objective", Value::dict({{"type", sense}, {"expression", expression}})},
                      {"constraints", constraints}});
}

static std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + p.string());
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

static void write_file(const fs::path& p, const std::string& text) {
  std::ofstream out(p, std::ios::binary);
  out << text;
  if (!out) throw std::runtime_error("cannot write " + p.string());
}

std::string golden(const std::string& name) {
  std::string text = read_file(fs::path(ZELMAR_SE_GOLDEN_DIR) / name);
  // Golden files end with a newline for editors; the script text has none after its last line.
  if (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

nlohmann::json run_script(const std::string& script, const nlohmann::json& globals) {
  char dir_template[] = "/tmp/zelmar_se_testXXXXXX";
  if (!mkdtemp(dir_template)) throw std::runtime_error("mkdtemp failed");
  fs::path dir(dir_template);
  fs::path script_path = dir / "model.py";
  fs::path out_path = dir / "out.json";
  fs::path globals_path = dir / "globals.json";
  fs::path stdout_path = dir / "stdout.txt";
  write_file(script_path, script);
  write_file(globals_path, globals.dump());

  std::vector<std::string> args = {ZELMAR_SE_PYTHON, ZELMAR_SE_HARNESS, script_path.string(),
                                   out_path.string(), globals_path.string()};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, stdout_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0600);
  pid_t pid = 0;
  int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) throw std::runtime_error("cannot start " + args[0]);
  int status = 0;
  waitpid(pid, &status, 0);

  nlohmann::json result = nlohmann::json::object();
  if (fs::exists(out_path)) result = nlohmann::json::parse(read_file(out_path));
  result["stdout"] = fs::exists(stdout_path) ? read_file(stdout_path) : "";
  result["exit_code"] = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  fs::remove_all(dir);
  return result;
}

}  // namespace zelmar::sparse_emitter::testing
