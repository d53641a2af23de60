// One run of a generated script, prepared before the script exists: the run folder, the harness
// and the first interpreter to try, already started, checking itself and loading the modules a
// script needs while the caller still compiles the model. run_script is a PreparedRun that runs
// at once; solve() starts one before it compiles.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/solve_runner/child_process.hpp"
#include "platform/solve_runner/solve_runner.hpp"
#include "platform/solve_runner/stop_signals.hpp"

namespace zelmar::platform::detail {

class RunFolder;

class PreparedRun {
 public:
  // ValueError for an unknown back end; OSError when the run folder cannot be made.
  PreparedRun(const std::string& solver, const SolveOptions& options);
  // A run not made stops its interpreter and removes its folder.
  ~PreparedRun();
  PreparedRun(const PreparedRun&) = delete;
  PreparedRun& operator=(const PreparedRun&) = delete;

  // Runs `script` (once) with the first interpreter that has what the back end needs, as
  // run_script describes.
  Value run(const std::string& script);

 private:
  StartedChild start(const std::string& python) const;

  std::string solver_;
  SolveOptions options_;
  bool own_group_ = false;
  std::optional<ForegroundRun> foreground_;  // declared before the folder: it outlives it
  // Removes the folder should this process be killed; declared before the folder: it outlives it.
  FolderJanitor janitor_;
  std::unique_ptr<RunFolder> folder_;
  std::vector<std::string> candidates_;
  std::string memory_key_;
  StartedChild first_;
  std::optional<std::string> first_error_;
};

}  // namespace zelmar::platform::detail
