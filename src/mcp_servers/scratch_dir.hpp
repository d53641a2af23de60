// A fresh private folder (mode 0700) in the system's temporary location for the files of one
// call, removed on every way out of it: after success, after an error, when the process is
// stopped by SIGTERM, SIGINT, SIGHUP or SIGQUIT while the folder exists, and (by a small helper
// process) when it is killed.
#pragma once

#include <functional>
#include <initializer_list>
#include <string>
#include <system_error>
#include <vector>

#include "platform/solve_runner/child_process.hpp"
#include "platform/solve_runner/solve_runner.hpp"
#include "shared_types/value.hpp"

namespace zelmar::mcp_servers {

class ScratchDir {
 public:
  // `file_names`: the files the call may write there, which a stop signal removes with the folder
  // (a signal handler can only unlink names it knows).
  explicit ScratchDir(std::initializer_list<const char*> file_names);
  // `prefix`: how the folder's name begins (six random letters or digits follow).
  explicit ScratchDir(const std::vector<std::string>& file_names,
                      const std::string& prefix = "tmp");
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  // Removes the folder quietly if remove() was not called. May run on another thread than the
  // one that made the folder.
  ~ScratchDir();

  const std::string& path() const { return path_; }
  // The path of one of the file names given at construction.
  std::string file(const std::string& name) const { return path_ + "/" + name; }

  // Removes the folder with all it holds; OSError when that fails.
  void remove();
  // Leaves the folder with what it holds to whoever was told of it: neither the destructor, nor
  // a stop signal, nor the janitor after a kill removes it from now on.
  void keep();

 private:
  void create(const std::vector<std::string>& file_names, const std::string& prefix);
  void release(std::error_code& ec);

  // Removes the folder should the process be killed (no handler runs then).
  platform::detail::FolderJanitor janitor_;
  std::string path_;
  // The signal-cleanup slot of this folder; -1 when all were taken (then only the destructor
  // removes it).
  int slot_ = -1;
  bool removed_ = false;
};

// Installs the handlers that remove the live scratch folders when a stop signal arrives; then the
// handler in place before (or the signal's default action, ending the process) takes over.
// Called once, before serving.
void remove_scratch_dirs_on_stop_signals();

// The error of a solve that the client cancelled (its child and run folder are gone).
class CallCancelled : public RuntimeError {
 public:
  CallCancelled() : RuntimeError("the request was cancelled by the client") {}
};

// Runs `solve` with `options` so that a stop signal arriving meanwhile ends it the orderly way:
// the handler defers the stop, the solve runner passes it to the Python child's process group,
// kills what is left after its grace and removes its run folder; then the scratch folders go and
// the process ends by the signal (so a solve never outlives a stopped server). A cancellation of
// the tool call running on this thread (platform::mcp::call_cancellation) stops the solve the
// same way and raises CallCancelled; the server goes on.
Value solve_or_stop(const std::function<Value(const platform::SolveOptions&)>& solve,
                    platform::SolveOptions options = {});

// Removes every scratch folder that still exists, for a process that ends without running the
// destructors of folders that other threads still hold.
void remove_live_scratch_dirs();

}  // namespace zelmar::mcp_servers
