// Every model of tests/e2e/models, solved by the real `zelmar solve` (a child process) through the
// real Python and SciPy, against the expectations in its header comment:
//
//   // expect: status=OPTIMAL objective=9
//   // expect-solution: x_1=2 y=0.5 flow[('s', 'a')]=3
//   // expect-error: text the error output must contain
//
// The data file of a model is the .dat of the same stem, when there is one. Objective and solution
// values match within 1e-6, relative to the value once it exceeds 1 in magnitude.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

struct Expectation {
  std::optional<std::string> status;
  std::optional<double> objective;
  std::vector<std::pair<std::string, double>> solution;
  std::optional<std::string> error;
};

std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

std::string trim(const std::string& s) {
  std::size_t b = s.find_first_not_of(" \t\r");
  if (b == std::string::npos) return "";
  std::size_t e = s.find_last_not_of(" \t\r");
  return s.substr(b, e - b + 1);
}

// "name=value name=value ...": a name may hold spaces (tuple indices); a value is a number and
// ends at the next blank.
std::vector<std::pair<std::string, std::string>> assignments(const std::string& text) {
  std::vector<std::pair<std::string, std::string>> out;
  std::size_t pos = 0;
  while (true) {
    std::size_t eq = text.find('=', pos);
    if (eq == std::string::npos) break;
    std::string key = trim(text.substr(pos, eq - pos));
    std::size_t end = text.find_first_of(" \t", eq + 1);
    if (end == std::string::npos) end = text.size();
    out.emplace_back(key, text.substr(eq + 1, end - eq - 1));
    pos = end;
  }
  return out;
}

Expectation expectation_of(const fs::path& mod) {
  Expectation e;
  std::istringstream in(read_file(mod));
  std::string line;
  auto after = [&](const std::string& prefix) -> std::optional<std::string> {
    if (line.rfind(prefix, 0) != 0) return std::nullopt;
    return trim(line.substr(prefix.size()));
  };
  while (std::getline(in, line)) {
    if (auto rest = after("// expect:")) {
      for (const auto& [k, v] : assignments(*rest)) {
        if (k == "status") e.status = v;
        if (k == "objective") e.objective = std::stod(v);
      }
    } else if (auto sol = after("// expect-solution:")) {
      for (const auto& [k, v] : assignments(*sol)) e.solution.emplace_back(k, std::stod(v));
    } else if (auto err = after("// expect-error:")) {
      e.error = *err;
    }
  }
  return e;
}

struct ProgramRun {
  int exit_code = -1;
  std::string out, err;
};

ProgramRun run_zelmar(const std::vector<std::string>& args) {
  char dir_template[] = "/tmp/zelmar_e2e_XXXXXX";
  if (!mkdtemp(dir_template)) throw std::runtime_error("mkdtemp failed");
  fs::path dir(dir_template);
  std::string out_path = (dir / "out").string(), err_path = (dir / "err").string();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0600);
  posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0600);
  std::vector<std::string> argv_text = {ZELMAR_PROGRAM};
  argv_text.insert(argv_text.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& a : argv_text) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid;
  int rc = posix_spawn(&pid, ZELMAR_PROGRAM, &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) throw std::runtime_error("cannot start " + std::string(ZELMAR_PROGRAM));
  int status = 0;
  waitpid(pid, &status, 0);
  ProgramRun r;
  r.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  r.out = read_file(out_path);
  r.err = read_file(err_path);
  fs::remove_all(dir);
  return r;
}

bool close_to(double got, double expected) {
  return std::fabs(got - expected) <= 1e-6 * std::max(1.0, std::fabs(expected));
}

std::vector<std::string> model_stems() {
  std::vector<std::string> stems;
  for (const auto& entry : fs::directory_iterator(ZELMAR_E2E_MODELS))
    if (entry.path().extension() == ".mod") stems.push_back(entry.path().stem().string());
  std::sort(stems.begin(), stems.end());
  return stems;
}

class E2EModel : public ::testing::TestWithParam<std::string> {};

TEST_P(E2EModel, SolvesAsExpected) {
  const fs::path dir(ZELMAR_E2E_MODELS);
  const fs::path mod = dir / (GetParam() + ".mod");
  const fs::path dat = dir / (GetParam() + ".dat");
  Expectation expect = expectation_of(mod);
  ASSERT_TRUE(expect.status || expect.error) << mod << " has no expectation header";

  std::vector<std::string> args = {"solve", mod.string()};
  if (fs::exists(dat)) args.push_back(dat.string());
  ProgramRun run = run_zelmar(args);

  if (expect.error) {
    EXPECT_NE(run.exit_code, 0) << run.out;
    EXPECT_NE(run.err.find(*expect.error), std::string::npos) << "stderr: " << run.err;
    return;
  }
  ASSERT_EQ(run.exit_code, 0) << "stderr: " << run.err;
  nlohmann::json result = nlohmann::json::parse(run.out);
  ASSERT_TRUE(result.contains("status")) << run.out;
  EXPECT_EQ(result["status"], *expect.status) << run.out;
  if (expect.objective) {
    ASSERT_TRUE(result["objective_value"].is_number()) << run.out;
    double got = result["objective_value"].get<double>();
    EXPECT_TRUE(close_to(got, *expect.objective))
        << "objective " << got << ", expected " << *expect.objective;
  }
  for (const auto& [name, value] : expect.solution) {
    ASSERT_TRUE(result["solution"].contains(name)) << name << " missing from " << run.out;
    double got = result["solution"][name].get<double>();
    EXPECT_TRUE(close_to(got, value)) << name << " = " << got << ", expected " << value;
  }
}

INSTANTIATE_TEST_SUITE_P(Models, E2EModel, ::testing::ValuesIn(model_stems()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                           std::string n = info.param;
                           for (char& ch : n)
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return n;
                         });

}  // namespace
