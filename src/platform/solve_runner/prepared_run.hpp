// One run of a generated script, prepared before the script exists: the run folder, the harness
// and the first interpreter to try, already started, checking itself and loading the modules a
// script needs while the caller still compiles the model. run_script is a PreparedRun that runs
// at once; solve() starts one before it compiles.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/solve_runner/child_process.hpp"
#include "platform/solve_runner/program_files.hpp"
#include "platform/solve_runner/run_files.hpp"
#include "platform/solve_runner/solve_runner.hpp"
#include "platform/solve_runner/stop_signals.hpp"
#include "program/lowered_program.hpp"
#include "shared_types/source_pos.hpp"

namespace zelmar::platform::detail {

class RunFolder;

class PreparedRun {
 public:
  // ValueError for an unknown back end; OSError when the run folder cannot be made. `generated`:
  // the script (or program) is generated from a model, so a script that raises shows no
  // traceback of its own lines, and its error is placed in the model where the script says.
  PreparedRun(const std::string& solver, const SolveOptions& options, bool generated = false);
  // A run not made stops its interpreter and removes its folder.
  ~PreparedRun();
  PreparedRun(const PreparedRun&) = delete;
  PreparedRun& operator=(const PreparedRun&) = delete;

  // Runs `script` (once) with the first interpreter that has what the back end needs, as
  // run_script describes. A fault of the model the script finds is a SemanticError with its place
  // in the model (line and column, marked too); with `places` (where each stretch of a generated
  // script stands in the model), any other error of the script is marked with the place of the
  // statement whose lines raised it.
  Value run(const std::string& script, const ScriptPlaces* places = nullptr);
  // Runs the solver block of a SciPy script on its program, sent as data: the same linprog
  // calls on the same arrays, the same printed lines and result mapping as the script's own run.
  // The program is given back once the child has it.
  Value run(program::LoweredProgram program);
  // run(program), its result as the text py_json_dumps gives for it (see result_json).
  std::string run_json(program::LoweredProgram program);
  // What the compilation of the model asks now and then (OPLCompiler::check_stop): SolveStopped
  // once a stop is asked for (SolveOptions::stop_requested), TimeoutError once the time limit,
  // counted from this run's making, has passed; empty where the options have neither.
  std::function<void()> compile_stop_check() const;
  // The names by which a Gurobi script holds the model's decision variables: a run that fails on
  // gurobipy's size-limited licence counts their columns beside the size the script built.
  void name_model_variables(std::vector<std::string> names) { model_variables_ = std::move(names); }

 private:
  StartedChild start(const std::string& python) const;
  // The run, once `write_input` has put the child's input into the run folder it is given.
  // With `json` set, the result goes there as its text (and an empty Value is returned).
  Value run_with(const std::function<void(const std::string&)>& write_input,
                 std::string* json = nullptr);
  // The names of the program in the run folder, read back (see read_program_names).
  std::vector<std::string_view> program_names(const RunFiles& files, std::string& storage) const;

  std::string solver_;
  SolveOptions options_;
  // When the run's time limit passes: counted from the making of the run, so that it bounds the
  // compilation too.
  std::optional<std::chrono::steady_clock::time_point> deadline_;
  bool generated_ = false;
  const ScriptPlaces* places_ = nullptr;
  bool own_group_ = false;
  std::optional<ForegroundRun> foreground_;  // declared before the folder: it outlives it
  // Removes the folder should this process be killed; declared before the folder: it outlives it.
  FolderJanitor janitor_;
  std::unique_ptr<RunFolder> folder_;
  std::vector<std::string> candidates_;
  std::string memory_key_;
  StartedChild first_;
  std::optional<std::string> first_error_;
  // Where the run folder's program.bin holds the names of a program sent as data.
  std::optional<ProgramNames> program_names_;
  std::vector<std::string> model_variables_;
};

}  // namespace zelmar::platform::detail
