#include "platform/solve_runner/solve_runner.hpp"

#include <malloc.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "platform/files/text_file.hpp"
#include "platform/solve_runner/child_process.hpp"
#include "platform/solve_runner/escaped_output.hpp"
#include "platform/solve_runner/harness.hpp"
#include "platform/solve_runner/prepared_run.hpp"
#include "platform/solve_runner/program_files.hpp"
#include "platform/solve_runner/python_finder.hpp"
#include "platform/solve_runner/result_files.hpp"
#include "platform/solve_runner/run_files.hpp"
#include "platform/solve_runner/stop_signals.hpp"
#include "shared_types/errors.hpp"
#include "shared_types/pytext.hpp"

namespace zelmar::platform {

namespace fs = std::filesystem;

namespace detail {

// A fresh private folder (mkdtemp creates it with mode 0700), removed with all it holds; held open
// from its making, so that what is read back from it is read from this folder, whatever its name
// comes to stand for.
class RunFolder {
 public:
  explicit RunFolder(FolderJanitor& janitor) {
    std::error_code ec;
    fs::path base = fs::temp_directory_path(ec);
    // The harness is told the folder in one line.
    if (ec || base.string().find('\n') != std::string::npos) base = "/tmp";
    path_ = make_watched_folder(janitor, base.string(), "zelmar-run-");
    try {
      root_.emplace(path_);
    } catch (...) {
      fs::remove_all(path_, ec);
      throw;
    }
  }
  RunFolder(const RunFolder&) = delete;
  RunFolder& operator=(const RunFolder&) = delete;
  ~RunFolder() {
    std::error_code ec;
    // A folder made unwritable (it is ours) would keep what it holds.
    ::chmod(path_.c_str(), 0700);
    fs::remove_all(path_, ec);
  }
  const std::string& path() const { return path_; }
  const RootFolder& root() const { return *root_; }

 private:
  std::string path_;
  std::optional<RootFolder> root_;
};

}  // namespace detail

namespace {

void write_to_stderr(std::string_view text) {
  write_fully(2, text);  // a failure leaves nowhere to report it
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
  return "no Python 3 interpreter with NumPy and SciPy 1.15 or newer was found (tried " + list +
         "); install NumPy and SciPy for one of these interpreters (pip install numpy "
         "'scipy>=1.15'), activate a virtual environment that has "
         "them, or build with -DZELMAR_PYTHON=/path/to/python3";
}

// The language-model providers' keys, which a script (possibly written from a model's reply) has no
// business reading: the names the generative layer reads, and any other "..._API_KEY".
bool is_provider_key(std::string_view name) {
  static constexpr std::string_view kSuffix = "_API_KEY";
  return name == "OPENAI_API_KEY" || name == "GEMINI_API_KEY" || name == "GOOGLE_API_KEY" ||
         (name.size() >= kSuffix.size() && name.substr(name.size() - kSuffix.size()) == kSuffix);
}

// A text of the outcome file as one line, its control characters (line feeds included) escaped:
// an error message may quote a text of the data, which must not write a line of its own where
// the message is printed.
std::string text_of(const Value& outcome, const char* key) {
  Value v = outcome.get(Value(key));
  return printable_text(v.is_str() ? v.as_str() : py_str(v));
}

// A line or column number of the outcome file (1 or more); none when it holds no such number.
std::optional<int> place_number(const Value& outcome, const char* key) {
  const Value v = outcome.get(Value(key));
  if (!v.is_int() || v.as_int() < 1 || v.as_int() > INT32_MAX) return std::nullopt;
  return static_cast<int>(v.as_int());
}

// gurobipy's refusal of a model beyond its size-limited licence (error code 10010).
bool is_size_limit_error(const Value& outcome) {
  if (text_of(outcome, "type") != "GurobiError") return false;
  const std::string message = text_of(outcome, "message");
  return message.find("size-limited") != std::string::npos;
}

// "1 variable", "2001 constraints".
std::string counted(std::int64_t n, const std::string& noun) {
  return std::to_string(n) + " " + noun + (n == 1 ? "" : "s");
}

// The message for a model beyond gurobipy's size-limited licence: the limit; the size the script
// built (the harness's report, python/harness.py size_limit_report) beside the model's own
// decision columns, where the run knows the names that hold them; how to lift the limit.
std::string size_limit_message(const Value& outcome, const std::vector<std::string>& variables) {
  const Value report = outcome.get(Value("size_limit"));
  const Value built = report.is_dict() ? report.get(Value("built")) : Value();
  // A count the report lacks reads as -1.
  auto number = [](const Value& from, const std::string& key) -> std::int64_t {
    const Value v = from.is_dict() ? from.get(Value(key)) : Value();
    return v.is_int() ? v.as_int() : -1;
  };
  const std::int64_t vars = number(built, "variables");
  const std::int64_t rows = number(built, "constraints");
  const std::int64_t general = number(built, "general_constraints");
  std::string size;
  if (vars >= 0 && rows >= 0) {
    size = ": the script built " + counted(vars, "variable") + (general > 0 ? ", " : " and ") +
           counted(rows, "constraint") +
           (general > 0 ? " and " + counted(general, "general constraint") : "");
    const Value columns = report.get(Value("columns"));
    if (!variables.empty() && columns.is_dict()) {
      std::int64_t declared = 0;
      for (const std::string& name : variables)
        declared += std::max<std::int64_t>(0, number(columns, name));
      size += " for the model's " + counted(declared, "declared decision column");
      if (vars > declared)
        size +=
            " (the other variables are the script's own, such as a truth column for each "
            "comparison, and come with rows of their own)";
    }
  }
  return "the model is too large for the size-limited Gurobi licence that comes with gurobipy, "
         "which allows at most 2000 variables and 2000 constraints" +
         size +
         "; point GRB_LICENSE_FILE at your own full Gurobi licence file to lift the limit "
         "(gurobipy: " +
         text_of(outcome, "message") + ")";
}

// The harness's exit status for a run folder it cannot write in: 90 + the place of the error
// in this list, 96 for another (python/harness.py, FOLDER_FAULTS).
constexpr int kFolderFaults[] = {EACCES, EPERM, ENOSPC, EROFS, EDQUOT, EIO};
constexpr int kFirstFolderFault = 90;

// Throws OSError naming the run folder and the error when the harness ended because it could not
// write in it: no interpreter is to blame, and trying the next would fail alike.
void folder_fault(const std::string& folder, int wait_status) {
  if (!WIFEXITED(wait_status)) return;
  const int at = WEXITSTATUS(wait_status) - kFirstFolderFault;
  constexpr int kKnown = static_cast<int>(std::size(kFolderFaults));
  if (at < 0 || at > kKnown) return;
  std::string why = "the Python process could not write a file in it";
  if (at < kKnown)
    why = "[Errno " + std::to_string(kFolderFaults[at]) + "] " + std::strerror(kFolderFaults[at]);
  throw OSError("the run folder " + py_str_repr(folder) + " cannot be written: " + why);
}

}  // namespace

namespace detail {

PreparedRun::PreparedRun(const std::string& solver, const SolveOptions& options, bool generated)
    : solver_(solver), options_(options), generated_(generated) {
  if (options_.timeout_seconds) {
    deadline_ = std::chrono::steady_clock::now() +
                std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                    std::chrono::duration<double>(*options_.timeout_seconds));
  }
  if (solver != "scipy" && solver != "gurobi") {
    throw ValueError("unknown solver back end " + py_str_repr(solver) +
                     " (expected 'scipy' or 'gurobi')");
  }
  own_group_ = foreground_stop_signals_active() || static_cast<bool>(options.stop_requested);
  // The run folder is made when the script is ready (run): a stop before then, while the model
  // compiles, leaves nothing behind but an interpreter that dies with this process.
  candidates_ = python_candidates(options.python);
  memory_key_ = solver;
  for (const auto& c : candidates_) memory_key_ += "\n" + c;
  if (auto known = remembered_python(memory_key_)) {
    for (std::size_t i = 0; i < candidates_.size(); ++i) {
      if (candidates_[i] == *known) {
        candidates_.erase(candidates_.begin() + static_cast<std::ptrdiff_t>(i));
        candidates_.insert(candidates_.begin(), *known);
        break;
      }
    }
  }
  // The first interpreter checks itself and loads its modules while the caller makes the script.
  try {
    first_ = start(candidates_.front());
  } catch (const OSError& e) {
    first_error_ = e.what();
  }
}

PreparedRun::~PreparedRun() = default;

std::function<void()> PreparedRun::compile_stop_check() const {
  if (!options_.stop_requested && !deadline_) return {};
  // The host's own question (an IDE asks its socket) goes out at most every 10 ms, however often
  // the compilation asks.
  static constexpr auto kAskEvery = std::chrono::milliseconds(10);
  return [stop_requested = options_.stop_requested, deadline = deadline_,
          seconds = options_.timeout_seconds.value_or(0),
          asked = std::chrono::steady_clock::time_point()]() mutable {
    const auto now = std::chrono::steady_clock::now();
    if (stop_requested && now - asked >= kAskEvery) {
      asked = now;
      if (int sig = stop_requested()) throw SolveStopped(sig);
    }
    if (deadline && now >= *deadline)
      throw TimeoutError("the solver script was still being generated after " +
                         py_float_repr(seconds) + " seconds and was stopped");
  };
}

StartedChild PreparedRun::start(const std::string& python) const {
  // The harness learns the run folder from the line that starts the run. The scripts do no dense
  // linear algebra, so OpenBLAS gets one thread (unless the user chose a number): the thread per
  // core it starts by default costs more processor time than a small solve itself.
  static const std::vector<std::string> defaults = {"OPENBLAS_NUM_THREADS=1"};
  std::vector<std::string> argv = {python, "-c", std::string(py_harness), solver_ + "_output",
                                   solver_};
  if (generated_) argv.emplace_back("generated");
  return start_child(argv, true, own_group_, is_provider_key, defaults);
}

Value PreparedRun::run(const std::string& script, const ScriptPlaces* places) {
  places_ = places;
  struct Forget {
    const ScriptPlaces*& places;
    ~Forget() { places = nullptr; }
  } forget{places_};
  return run_with(
      [&script](const std::string& folder) { write_text_file(folder + "/script.py", script); });
}

std::vector<std::string_view> PreparedRun::program_names(const RunFiles& files,
                                                         std::string& storage) const {
  return read_program_names(files, *program_names_, storage);
}

std::string PreparedRun::run_json(program::LoweredProgram program) {
  std::string json;
  run_with(
      [this, &program](const std::string& folder) {
        program_names_ = write_program_files(folder, program);
        program = program::LoweredProgram();
        ::malloc_trim(0);
      },
      &json);
  return json;
}

Value PreparedRun::run(program::LoweredProgram program) {
  return run_with([this, &program](const std::string& folder) {
    program_names_ = write_program_files(folder, program);
    // The child reads the files; this process has no more use for the arrays. What the compiler
    // and the program freed goes back to the system too: while the solver runs, this process's
    // memory adds to the interpreter's.
    program = program::LoweredProgram();
    ::malloc_trim(0);
  });
}

Value PreparedRun::run_with(const std::function<void(const std::string&)>& write_input,
                            std::string* json) {
  // The run counts as in progress until its folder is gone (foreground_ outlives folder_).
  foreground_.emplace();
  folder_ = std::make_unique<RunFolder>(janitor_);
  const std::string key = solver_ + "_output";
  const auto& sink =
      options_.output ? options_.output : std::function<void(std::string_view)>(write_to_stderr);

  write_input(folder_->path());

  const bool foreground = foreground_stop_signals_active();
  ChildControl control;
  control.deadline = deadline_;
  control.own_group = own_group_;
  control.grace = std::chrono::milliseconds(
      static_cast<long long>(std::max(0.0, options_.stop_grace_seconds) * 1000));
  const SolveOptions& options = options_;
  control.stop_requested = [&options, foreground]() -> int {
    if (foreground)
      if (int sig = foreground_stop_signal()) return sig;
    return options.stop_requested ? options.stop_requested() : 0;
  };
  auto stop_if_asked = [&control] {
    if (!control.own_group) return;
    if (int sig = control.stop_requested()) throw SolveStopped(sig);
  };
  // What the child leaves in the folder, read back piece by piece with a look for a stop between.
  const RunFiles files(folder_->root(), stop_if_asked);
  // Whatever reading back meets, a stop asked for meanwhile ends the run as a stop.
  auto read_back = [&stop_if_asked](const auto& read) {
    try {
      return read();
    } catch (const SolveStopped&) {
      throw;
    } catch (...) {
      stop_if_asked();
      throw;
    }
  };

  // The names' order for the result's text is found while the solver runs.
  std::optional<NamesOrder> order;
  if (json && program_names_) {
    order.emplace([this, unstopped = files.without_stop()](std::string& storage) {
      return program_names(unstopped, storage);
    });
  }

  std::vector<std::string> tried;
  for (std::size_t i = 0; i < candidates_.size(); ++i) {
    const std::string& python = candidates_[i];
    if (i == 0 && first_error_) {
      tried.push_back(python + ": " + *first_error_);
      continue;
    }
    stop_if_asked();
    StartedChild child;
    try {
      if (i == 0) {
        child = std::move(first_);
      } else {
        files.remove(kOutcomeFile);
        files.remove(kStartedFile);
        child = start(python);
      }
    } catch (const OSError& e) {
      tried.push_back(python + ": " + e.what());
      continue;
    }
    // A child that is gone already (an unsuitable interpreter) does not read it: no matter.
    send_input(child, "run " + folder_->path() + "\n");
    EscapedOutput escaped(sink);
    ChildOutcome outcome_of_child = wait_child(
        child, [&escaped](std::string_view text) { escaped.write(text); }, control,
        [&files] { return files.has(kOutcomeFile); });
    escaped.finish();
    if (outcome_of_child.stopped_by != 0) throw SolveStopped(outcome_of_child.stopped_by);
    if (outcome_of_child.timed_out) {
      throw TimeoutError("the solver script did not finish within " +
                         py_float_repr(*options_.timeout_seconds) + " seconds and was stopped");
    }
    if (!files.has(kOutcomeFile)) {
      // Whether before the script ran or when its outcome was written (a disk that filled during
      // the solve), a run folder the harness could not write in is told by its exit status.
      folder_fault(folder_->path(), outcome_of_child.wait_status);
      if (files.has(kStartedFile)) {
        throw RuntimeError("the Python process running the solver script (" + python + ") " +
                           describe_wait_status(outcome_of_child.wait_status) +
                           " before it stored a result");
      }
      tried.push_back(python + ": could not run the harness (it " +
                      describe_wait_status(outcome_of_child.wait_status) + ")");
      continue;
    }
    Value outcome = read_back([&files] { return read_outcome_file(files); });
    std::string kind = text_of(outcome, "kind");
    if (kind == "unsuitable") {
      tried.push_back(python + ": " + text_of(outcome, "reason"));
      forget_python(memory_key_);
      continue;
    }
    remember_python(memory_key_, python);
    if (options_.run_mode) *options_.run_mode = text_of(outcome, "mode");
    if (kind == "result") {
      std::function<std::vector<std::string_view>(std::string&)> names;
      if (program_names_) {
        names = [this, &files](std::string& storage) { return program_names(files, storage); };
      }
      Value result = read_back([&] {
        if (!json) return result_value(outcome, files, names);
        *json = result_json(outcome, files, names, order ? &*order : nullptr);
        return Value();
      });
      // A stop asked for while the result was read back ends the run as a stop.
      stop_if_asked();
      return result;
    }
    if (kind == "model_fault") {
      const std::optional<int> line = place_number(outcome, "line");
      const std::optional<int> column = place_number(outcome, "column");
      SemanticError fault(text_of(outcome, "message"), line, column);
      if (line && column) fault.mark_source_pos(SourcePos{*line, *column});
      throw fault;
    }
    if (kind == "error") {
      if (solver_ == "gurobi" && is_size_limit_error(outcome))
        throw RuntimeError(size_limit_message(outcome, model_variables_));
      // gurobipy failing inside zelmar's own functions says nothing of the model: no place.
      if (outcome.get(Value("helper")).is_str()) {
        throw RuntimeError("the solver script raised " + text_of(outcome, "type") +
                           " inside zelmar's own function " + text_of(outcome, "helper") +
                           ", under gurobipy " + text_of(outcome, "gurobipy") + ": " +
                           text_of(outcome, "message") +
                           ". This is a fault of zelmar's script with this gurobipy, not of the "
                           "model; docs/gurobi.md names the gurobipy releases zelmar supports");
      }
      RuntimeError raised("the solver script raised " + text_of(outcome, "type") + ": " +
                          text_of(outcome, "message"));
      if (std::optional<int> line = place_number(outcome, "line"); line && places_)
        if (std::optional<SourcePos> pos = place_of_line(*places_, *line))
          raised.mark_source_pos(*pos);
      throw raised;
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
  throw RuntimeError(no_python_message(solver_, tried));
}

}  // namespace detail

Value run_script(const std::string& script, const std::string& solver,
                 const SolveOptions& options) {
  return detail::PreparedRun(solver, options).run(script);
}

}  // namespace zelmar::platform
