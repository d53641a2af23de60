#include "mcp_servers/zelmar_services.hpp"

#include <exception>

#include "mcp_servers/boundary_checks.hpp"
#include "mcp_servers/file_access.hpp"
#include "mcp_servers/scratch_dir.hpp"
#include "mcp_servers/solver_names.hpp"
#include "platform/compiler/opl_compiler.hpp"
#include "platform/files/text_file.hpp"
#include "platform/mcp/tool.hpp"
#include "platform/solve_runner/solve_runner.hpp"

namespace zelmar::mcp_servers {

namespace {

std::optional<std::string> text_or_none(const Value& v) {
  if (v.is_none()) return std::nullopt;
  return v.as_str();
}

}  // namespace

std::string _compile_to_python(const Value& model_text, const Value& data_text, const Value& solver,
                               const platform::SourceNames& names) {
  check_text_argument("model_text", model_text);
  check_text_argument("data_text", data_text, true);
  check_text_argument("solver", solver);
  platform::OPLCompiler compiler;
  compiler.names = names;
  // A client that cancels the call (or closes its input) ends the generation; the flag is this
  // thread's, and the generation runs on a thread of its own.
  if (const std::atomic<bool>* cancelled = platform::mcp::call_cancellation()) {
    compiler.check_stop = [cancelled] {
      if (cancelled->load()) throw CallCancelled();
    };
  }
  std::string key = _normalize_solver(solver);
  return compiler.compile_model(model_text.as_str(), text_or_none(data_text), key).code;
}

Value solve_from_files(const std::string& model_path, const std::optional<std::string>& data_path,
                       const Value& solver, double time_limit_seconds,
                       const std::optional<platform::SourceNames>& names) {
  check_text_argument("solver", solver);
  std::string model_p = path_text(model_path);
  std::optional<std::string> data_p;
  if (data_path && !data_path->empty()) data_p = path_text(*data_path);
  std::string key = _solve_backend(solver);
  platform::SolveOptions limits;
  if (time_limit_seconds > 0) limits.timeout_seconds = time_limit_seconds;
  Value result = solve_or_stop(
      [&](platform::SolveOptions options) {
        options.names = names;
        return platform::solve(model_p, data_p, key, options);
      },
      limits);
  check_result("dict", result);
  return result;
}

Value solve_from_strings(const Value& model_text, const Value& data_text, const Value& solver,
                         double time_limit_seconds, const platform::SourceNames& names) {
  check_text_argument("model_text", model_text);
  check_text_argument("data_text", data_text, true);
  check_text_argument("solver", solver);
  ScratchDir tmp_dir({"model.mod", "data.dat"});
  Value result;
  std::exception_ptr failure;
  try {
    std::string model_file = tmp_dir.path() + "/model.mod";
    platform::write_text_file(model_file, model_text.as_str());
    std::optional<std::string> data_file;
    if (!data_text.is_none()) {
      data_file = tmp_dir.path() + "/data.dat";
      platform::write_text_file(*data_file, data_text.as_str());
    }
    result = solve_from_files(model_file, data_file, solver, time_limit_seconds, names);
    check_result("dict", result);
  } catch (...) {
    failure = std::current_exception();
  }
  tmp_dir.remove();  // a failure to remove replaces the result or the earlier error
  if (failure) std::rethrow_exception(failure);
  return result;
}

std::string export_py_from_strings(const Value& model_text, const Value& data_text,
                                   const Value& solver, const platform::SourceNames& names) {
  check_text_argument("model_text", model_text);
  check_text_argument("data_text", data_text, true);
  check_text_argument("solver", solver);
  return _compile_to_python(model_text, data_text, solver, names);
}

}  // namespace zelmar::mcp_servers
