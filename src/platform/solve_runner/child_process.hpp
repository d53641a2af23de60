// Runs one program as a child process without a shell and forwards what it writes.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zelmar::platform::detail {

struct ChildOutcome {
  // The status from waitpid.
  int wait_status = 0;
  // The deadline passed; the child was killed.
  bool timed_out = false;
  // The signal a stop request ended the child with (0: no stop was requested).
  int stopped_by = 0;
  // The child had finished its work (see wait_child) but not yet exited; it is reaped later.
  bool left_running = false;
};

// How a child may be ended before it finishes by itself.
struct ChildControl {
  // Killed (with its process group when it has one) at this time.
  std::optional<std::chrono::steady_clock::time_point> deadline;
  // Polled about twenty times a second: 0 to go on, else the signal to end the child with. The
  // signal goes to the child's process group; what is still alive `grace` later is killed.
  std::function<int()> stop_requested;
  std::chrono::milliseconds grace{1000};
  // The child leads a process group of its own, so that a terminal's Ctrl-C reaches only the
  // host, which then decides (through stop_requested) how the child ends.
  bool own_group = false;
};

// A child started by start_child and not yet waited for.
struct StartedChild {
  int pid = -1;
  bool own_group = false;
  int output = -1;  // read end of the pipe of its standard output and standard error
  int input = -1;   // our end of its standard input, or -1 (then /dev/null)
  StartedChild() = default;
  StartedChild(const StartedChild&) = delete;
  StartedChild& operator=(const StartedChild&) = delete;
  StartedChild(StartedChild&& o) noexcept;
  StartedChild& operator=(StartedChild&& o) noexcept;
  // Kills (with its group, when it leads one) and reaps a child still running, and closes the
  // descriptors.
  ~StartedChild();
};

// Starts argv[0] (a path; no PATH search) with argv, the caller's environment less the names
// for which `drop_variable` is true, and standard output and standard error joined into one
// pipe; in a process group of its own with `own_group` (see ChildControl). Standard input is
// /dev/null, or with `with_input` a stream whose other end is `input` (writes to it after the
// child ended fail with EPIPE, never a signal). Each "NAME=value" of `default_variables` is set
// for the child unless the caller's environment sets NAME (even to be dropped). Raises OSError
// when the program cannot be started (errno in the message).
StartedChild start_child(const std::vector<std::string>& argv, bool with_input, bool own_group,
                         const std::function<bool(std::string_view)>& drop_variable = {},
                         const std::vector<std::string>& default_variables = {});

// Sends `bytes` to the child's standard input and closes it; false when the child no longer reads.
bool send_input(StartedChild& child, std::string_view bytes);

// Forwards what the child writes to `sink` in order and waits for it, ending it as `control`
// says (its own_group is the one the child was started with). When the child has closed its
// output and `finished` says that its work is done, returns without waiting for the exit (a
// process of a large model takes a while to give its memory back); the child is then reaped in
// the background.
ChildOutcome wait_child(StartedChild& child, const std::function<void(std::string_view)>& sink,
                        const ChildControl& control, const std::function<bool()>& finished = {});

// A small process that removes a folder once this one has ended, however it ends: a SIGKILL
// leaves the host no way to remove its own run folder. Started early (a fork of a process that
// has grown large would share its memory copy-on-write for the whole run); told the folder once
// it exists. When the host removes the folder itself, the janitor finds nothing to do and ends
// with the object. It ignores the stop signals a terminal sends to the whole process group, so
// that it outlives the host that they end.
class FolderJanitor {
 public:
  // Best effort: when no process can be started, nothing is watched.
  FolderJanitor();
  // Ends the janitor (it removes the folder if it still exists) without waiting for it: a janitor
  // that is stopped holds up neither a result nor a stop; it is reaped once it ends.
  ~FolderJanitor();
  FolderJanitor(const FolderJanitor&) = delete;
  FolderJanitor& operator=(const FolderJanitor&) = delete;
  // A folder or a file to remove (an absolute path of at most PATH_MAX - 1 bytes; longer: not
  // watched); up to 16 at once, the oldest giving way.
  void watch(const std::string& folder);
  // Takes back a folder given to watch (never made, or to be kept after this process ends).
  void forget(const std::string& folder);

 private:
  int pid_ = -1;
  int pipe_ = -1;  // our end; its closing (or our death) wakes the janitor
};

// Starts a janitor for the temporaries that replacing a file writes (replace_in_folder): each is
// told to it before it is created, so that a kill while one is written leaves no hidden partial
// file beside the target. For a program that writes such files; call it early, while the process
// is small (the janitor is a fork). Once per process.
void watch_temporaries_for_kills();

// A new folder (mode 0700) named `prefix` and six random letters or digits in `base`, whose name
// `janitor` is told before it is made: however this process ends, no empty folder is left behind.
// OSError when it cannot be made.
std::string make_watched_folder(FolderJanitor& janitor, const std::string& base,
                                const std::string& prefix);

// "exited with status 3", "was killed by signal 9 (Killed)".
std::string describe_wait_status(int wait_status);

}  // namespace zelmar::platform::detail
