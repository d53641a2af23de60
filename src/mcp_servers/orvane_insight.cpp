// The insight tool of "Orvane MCP": generate a model and data file from a prompt into a folder
// that outlives the call, solve them, have the solution explained for a lay reader and report it.
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <ctime>
#include <filesystem>
#include <memory>
#include <optional>
#include <system_error>

#include "mcp_servers/boundary_checks.hpp"
#include "mcp_servers/file_access.hpp"
#include "mcp_servers/orvane_mcp.hpp"
#include "mcp_servers/scratch_dir.hpp"
#include "mcp_servers/secret_redaction.hpp"
#include "mcp_servers/solver_names.hpp"
#include "mcp_servers/worker_thread.hpp"
#include "platform/files/text_file.hpp"
#include "platform/genai/insight_text.hpp"
#include "platform/mcp/tool.hpp"
#include "shared_types/errors.hpp"
#include "shared_types/json.hpp"

namespace zelmar::mcp_servers {

namespace {

const char* const kFeedbackRequest =
    "Translate the following optimization solution into clear, non-technical language for a lay "
    "user. Include key findings and suggested next steps.\n\nSolution:\n";

// What a generated script prints, forwarded to standard error line by line with the providers'
// keys blanked out (a generated model may carry anything a language model wrote).
class RedactedOutput {
 public:
  explicit RedactedOutput(SecretRedactor redactor) : redactor_(std::move(redactor)) {}
  ~RedactedOutput() { flush(); }

  void take(std::string_view chunk) {
    pending_.append(chunk);
    std::size_t end = pending_.rfind('\n');
    if (end == std::string::npos) return;
    write_err(redactor_.text(pending_.substr(0, end + 1)));
    pending_.erase(0, end + 1);
  }

  void flush() {
    if (!pending_.empty()) write_err(redactor_.text(pending_));
    pending_.clear();
  }

 private:
  static void write_err(const std::string& text) { platform::write_fully(STDERR_FILENO, text); }

  SecretRedactor redactor_;
  std::string pending_;
};

Value error_mapping(const char* prefix, const std::exception& e) {
  return Value::dict({{"error", std::string(prefix) + e.what()}});
}

}  // namespace

Value insight_tool(const GenerationSettings& settings, const Value& prompt, const Value& provider,
                   const Value& llm_model, const Value& iterations, const Value& solver) {
  check_text_argument("prompt", prompt);
  check_text_argument("provider", provider, true);
  check_text_argument("llm_model", llm_model, true);
  int rounds = bind_iterations(iterations);
  check_text_argument("solver", solver);

  const std::string base_name =
      "gen_zelmar_" + platform::insight_timestamp(std::time(nullptr)).safe_ts;
  // A new folder "zelmar_mcp_XXXXXX" (mode 0700) under the system's temporary folder, named by
  // its real path. Until the call answers, it is the call's scratch: a cancelled call, a closed
  // input, a stop signal or a kill removes it (the client is never told of it then); once the
  // answer is ready it is the client's.
  ScratchDir folder({base_name + ".mod", base_name + ".dat"}, "zelmar_mcp_");
  const std::optional<std::string> real = real_path(folder.path());
  const std::string artifact_dir = real ? *real : folder.path();
  const Workspace artifacts(artifact_dir);
  const std::string model_path = artifact_dir + "/" + base_name + ".mod";
  const std::string data_path = artifact_dir + "/" + base_name + ".dat";
  const std::atomic<bool>* cancelled = platform::mcp::call_cancellation();
  auto stop_if_cancelled = [cancelled] {
    if (cancelled && cancelled->load()) throw CallCancelled();
  };

  Value stats;
  try {
    stats = _generate_with_best_available_backend(settings, artifacts, prompt.as_str(), model_path,
                                                  data_path, rounds, llm_model, provider);
  } catch (const CallTimeout&) {
    // The abandoned worker writes only into its own scratch folder: the call's folder goes.
    throw;
  } catch (...) {
    // A failed generation is the tool's error, not a stop: its folder stays.
    if (!(cancelled && cancelled->load())) folder.keep();
    throw;
  }
  stop_if_cancelled();

  Value results;
  try {
    std::string key = _solve_backend(solver);
    auto output = std::make_shared<RedactedOutput>(SecretRedactor::from_environment());
    platform::SolveOptions options;
    options.output = [output](std::string_view chunk) { output->take(chunk); };
    results = solve_or_stop(
        [&](const platform::SolveOptions& o) {
          return settings.package.solve(model_path, data_path, key, o);
        },
        options);
    output->flush();
  } catch (const CallCancelled&) {
    throw;
  } catch (const std::exception& e) {
    results = error_mapping("Error solving generated model: ", e);
  }

  const std::string feedback_prompt = kFeedbackRequest + py_json_dumps(results);
  Value feedback;
  try {
    feedback = _ask_for_feedback(settings, artifacts, feedback_prompt, model_path, data_path,
                                 llm_model, provider);
  } catch (const std::exception& e) {
    feedback = error_mapping("Error generating feedback: ", e);
  }

  std::string markdown =
      platform::insight_report(prompt.as_str(), platform::insight_summary(feedback));
  stop_if_cancelled();
  folder.keep();
  return Value::dict({{"model_path", model_path},
                      {"data_path", data_path},
                      {"stats", stats},
                      {"results", results},
                      {"feedback", feedback},
                      {"markdown", markdown}});
}

}  // namespace zelmar::mcp_servers
