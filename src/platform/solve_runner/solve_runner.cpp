#include "platform/solve_runner/solve_runner.hpp"

#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "platform/solve_runner/child_process.hpp"
#include "platform/solve_runner/harness.hpp"
#include "platform/solve_runner/literal_fast_path.hpp"
#include "platform/solve_runner/python_finder.hpp"
#include "platform/solve_runner/result_files.hpp"
#include "platform/solve_runner/text_file.hpp"
#include "shared_types/errors.hpp"
#include "shared_types/json.hpp"
#include "shared_types/pytext.hpp"

namespace zelmar::platform {

namespace {

namespace fs = std::filesystem;

// A fresh private folder (mkdtemp creates it with mode 0700), removed with all it holds.
class RunFolder {
 public:
  RunFolder() {
    std::error_code ec;
    fs::path base = fs::temp_directory_path(ec);
    if (ec) base = "/tmp";
    std::string pattern = (base / "zelmar-run-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw_os_error(errno, pattern);
    path_ = pattern;
  }
  RunFolder(const RunFolder&) = delete;
  RunFolder& operator=(const RunFolder&) = delete;
  ~RunFolder() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  std::string file(const char* name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

void write_to_stderr(std::string_view text) {
  while (!text.empty()) {
    ssize_t put = ::write(2, text.data(), text.size());
    if (put < 0) {
      if (errno == EINTR) continue;
      return;  // nowhere left to report to
    }
    text.remove_prefix(static_cast<std::size_t>(put));
  }
}

bool exists(const std::string& path) {
  std::error_code ec;
  return fs::exists(path, ec);
}

std::string no_python_message(const std::string& requirement,
                              const std::vector<std::string>& tried) {
  std::string list;
  for (const auto& t : tried) list += (list.empty() ? "" : "; ") + t;
  if (requirement == "gurobi") {
    return "no Python 3 interpreter with gurobipy was found (tried " + list +
           "); the Gurobi solver needs Gurobi's Python package gurobipy and a Gurobi licence: "
           "install gurobipy for one of these interpreters (pip install gurobipy), activate a "
           "virtual environment that has it, or build with -DZELMAR_PYTHON=/path/to/python3";
  }
  return "no Python 3 interpreter with NumPy and SciPy 1.9 or newer was found (tried " + list +
         "); install NumPy and SciPy for one of these interpreters (pip install numpy scipy, or "
         "apt-get install python3-numpy python3-scipy), activate a virtual environment that has "
         "them, or build with -DZELMAR_PYTHON=/path/to/python3";
}

std::string text_of(const Value& outcome, const char* key) {
  Value v = outcome.get(Value(key));
  return v.is_str() ? v.as_str() : py_str(v);
}

}  // namespace

Value run_script(const std::string& script, const std::string& solver,
                 const SolveOptions& options) {
  if (solver != "scipy" && solver != "gurobi") {
    throw ValueError("unknown solver back end " + py_str_repr(solver) +
                     " (expected 'scipy' or 'gurobi')");
  }
  const std::string& requirement = solver;
  const std::string key = solver + "_output";

  std::optional<std::chrono::steady_clock::time_point> deadline;
  if (options.timeout_seconds) {
    deadline = std::chrono::steady_clock::now() +
               std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                   std::chrono::duration<double>(*options.timeout_seconds));
  }
  const auto& sink =
      options.output ? options.output : std::function<void(std::string_view)>(write_to_stderr);

  RunFolder folder;
  const std::string script_path = folder.file("script.py");
  const std::string harness_path = folder.file("harness.py");
  const std::string outcome_path = folder.file("outcome.json");
  write_text_file(script_path, script);
  write_text_file(harness_path, std::string(detail::kHarnessSource));
  std::string plan_path, literals_path, binary_path;
  if (options.literal_fast_path) {
    detail::LiteralPlan plan = detail::plan_literal_bindings(script);
    if (!plan.empty()) {
      plan_path = folder.file("plan.json");
      literals_path = folder.file("literals.json");
      binary_path = folder.file("literals.bin");
      write_text_file(plan_path, detail::plan_segments_json(plan));
      write_text_file(literals_path, plan.literals_json);
      write_text_file(binary_path, plan.binary);
    }
  }

  std::vector<std::string> candidates = detail::python_candidates(options.python);
  std::string memory_key = requirement;
  for (const auto& c : candidates) memory_key += "\n" + c;
  if (auto known = detail::remembered_python(memory_key)) {
    for (std::size_t i = 0; i < candidates.size(); ++i) {
      if (candidates[i] == *known) {
        candidates.erase(candidates.begin() + static_cast<std::ptrdiff_t>(i));
        candidates.insert(candidates.begin(), *known);
        break;
      }
    }
  }

  std::vector<std::string> tried;
  for (const auto& python : candidates) {
    std::error_code ec;
    fs::remove(outcome_path, ec);
    fs::remove(outcome_path + ".started", ec);
    detail::ChildOutcome child;
    try {
      child = detail::run_child({python, harness_path, script_path, outcome_path, key, requirement,
                                 plan_path, literals_path, binary_path},
                                sink, deadline);
    } catch (const OSError& e) {
      tried.push_back(python + ": " + e.what());
      continue;
    }
    if (child.timed_out) {
      throw TimeoutError("the solver script did not finish within " +
                         py_float_repr(*options.timeout_seconds) + " seconds and was stopped");
    }
    if (!exists(outcome_path)) {
      if (exists(outcome_path + ".started")) {
        throw RuntimeError("the Python process running the solver script (" + python + ") " +
                           detail::describe_wait_status(child.wait_status) +
                           " before it stored a result");
      }
      tried.push_back(python + ": could not run the harness (it " +
                      detail::describe_wait_status(child.wait_status) + ")");
      continue;
    }
    Value outcome = py_json_loads(read_text_file(outcome_path));
    std::string kind = text_of(outcome, "kind");
    if (kind == "unsuitable") {
      tried.push_back(python + ": " + text_of(outcome, "reason"));
      detail::forget_python(memory_key);
      continue;
    }
    detail::remember_python(memory_key, python);
    if (options.run_mode) *options.run_mode = text_of(outcome, "mode");
    if (kind == "result") return detail::result_value(outcome, outcome_path);
    if (kind == "error") {
      throw RuntimeError("the solver script raised " + text_of(outcome, "type") + ": " +
                         text_of(outcome, "message"));
    }
    if (kind == "no_result") {
      throw RuntimeError(
          "the solver script finished without storing a result in "
          "results_container['" +
          key + "']");
    }
    throw RuntimeError("the result mapping of the solver script has no JSON form: " +
                       text_of(outcome, "message"));
  }
  throw RuntimeError(no_python_message(requirement, tried));
}

}  // namespace zelmar::platform
