// `zelmar genai insight`: generate a model and data file from a prompt into "tmp", solve them,
// have the solution explained in lay terms and report it as markdown.
#include "zelmar_cli/genai_insight.hpp"

#include <sys/stat.h>

#include <cerrno>
#include <exception>
#include <filesystem>

#include "platform/files/text_file.hpp"
#include "platform/genai/genai.hpp"
#include "shared_types/errors.hpp"
#include "shared_types/json.hpp"
#include "zelmar_cli/commands.hpp"
#include "zelmar_cli/genai_common.hpp"
#include "zelmar_cli/output.hpp"

namespace zelmar::cli {

namespace {

// Whether any entry, a dangling link included, holds `path`: a generated file must never be
// written through a link that someone left in its place.
bool entry_taken(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) == 0) return true;
  int err = errno;
  if (err == ENOENT || err == ENOTDIR) return false;
  platform::throw_os_error(err, path);
}

// Creates `dir` and every missing parent; an existing folder is simply used. As os.makedirs with
// exist_ok=True, an entry of that name that is not a folder is "File exists".
void make_dirs(const std::string& dir) {
  namespace fs = std::filesystem;
  std::error_code ec;
  if (fs::create_directories(dir, ec) || !ec) return;
  std::error_code probe;
  const bool not_a_folder =
      fs::exists(fs::symlink_status(dir, probe)) && !fs::is_directory(dir, probe);
  platform::throw_os_error(not_a_folder ? EEXIST : ec.value(), dir);
}

}  // namespace

GeneratedPair free_generated_pair(const std::string& tmp_dir, const std::string& safe_ts) {
  const std::string base = (std::filesystem::path(tmp_dir) / ("gen_zelmar_" + safe_ts)).string();
  GeneratedPair pair{base + ".mod", base + ".dat"};
  for (long i = 1; entry_taken(pair.model_path) || entry_taken(pair.data_path); ++i) {
    pair = {base + "_" + std::to_string(i) + ".mod", base + "_" + std::to_string(i) + ".dat"};
  }
  return pair;
}

std::string insight_feedback_prompt(const std::string& sol_text) {
  return "Translate the following optimization solution into clear, non-technical language "
         "targeting a lay user. Include key findings and suggested next steps.\n\nSolution:\n" +
         sol_text;
}

int run_genai_insight(const Value& args) {
  std::string prompt = args.get(Value("prompt")).as_str();
  std::string solver_key =
      given_text(args, "solver") == std::optional<std::string>("gurobi") ? "gurobi" : "scipy";
  InsightTimestamp ts = insight_timestamp(std::time(nullptr));
  std::string tmp_dir = (std::filesystem::current_path() / "tmp").string();
  make_dirs(tmp_dir);
  GeneratedPair pair = free_generated_pair(tmp_dir, ts.safe_ts);

  try {
    LlmOptions options = llm_options(args);
    platform::generative_solve(prompt, pair.model_path, pair.data_path, iterations_of(args), true,
                               options.model_name, options.llm_provider);
  } catch (const std::exception& e) {
    write_stderr(std::string("Error during generation: ") + e.what() + "\n");
    return 4;
  }

  Value result;
  int stopped_by = 0;
  try {
    stopped_by =
        run_stoppable([&] { result = _run_solve(pair.model_path, pair.data_path, solver_key); });
  } catch (const std::exception& e) {
    write_stderr(std::string("Error solving generated model: ") + e.what() + "\n");
    return 1;
  }
  if (stopped_by != 0) return end_by_signal(stopped_by);

  std::string feedback_prompt = insight_feedback_prompt(py_json_dumps(result));
  Value feedback;
  try {
    LlmOptions options = llm_options(args);
    feedback = platform::generative_feedback(feedback_prompt, pair.model_path, pair.data_path,
                                             options.model_name, options.llm_provider);
  } catch (const std::exception& e) {
    write_stderr(std::string("Error during feedback/translation: ") + e.what() + "\n");
    return 4;
  }

  // Not guarded: a report that cannot be formed or delivered ends the program as an unhandled
  // failure.
  deliver_text(args, insight_report(prompt, insight_summary(feedback)));
  return 0;
}

}  // namespace zelmar::cli
