// `zelmar solve`: file checks, solving through the solve runner or exporting through the compiler
// core, and writing the result to standard output or a file.
#include <sys/stat.h>

#include <cerrno>
#include <exception>
#include <new>
#include <stdexcept>

#include "platform/compiler/opl_compiler.hpp"
#include "platform/files/beneath_root.hpp"
#include "platform/files/text_file.hpp"
#include "platform/solve_runner/solve_runner.hpp"
#include "shared_types/json.hpp"
#include "zelmar_cli/commands.hpp"
#include "zelmar_cli/output.hpp"

namespace zelmar::cli {

namespace {

enum class Entry { Exists, Missing, LinkLoop };

// Whether any entry exists at `path` (a link by its target). A loop of links is told apart from
// a missing file: "not found" would send the user looking for a file that is there. Other faults
// are not an answer: they propagate, as Python's Path.exists() lets them.
Entry entry_at(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0) return Entry::Exists;
  int err = errno;
  if (err == ELOOP) return Entry::LinkLoop;
  if (err == ENOENT || err == ENOTDIR || err == EBADF) return Entry::Missing;
  platform::throw_os_error(err, path);
}

// Prints why the `what` file ("model", "data") at `path` cannot be used, when it cannot.
bool report_missing(const char* what, const std::string& path) {
  switch (entry_at(path)) {
    case Entry::Exists:
      return false;
    case Entry::Missing:
      write_stderr(std::string("Error: ") + what + " file not found: " + path + "\n");
      return true;
    case Entry::LinkLoop:
      write_stderr(std::string("Error: ") + what +
                   " file is a loop of symbolic links (each leads on to another, never to a "
                   "file): " +
                   path + "\n");
      return true;
  }
  return true;
}

std::optional<std::string> text_field(const Value& args, const char* field) {
  Value v = args.get(Value(field));
  if (v.is_str()) return v.as_str();
  return std::nullopt;
}

// Writes the result to the --out-file path, or prints it with a line end when none is given.
void deliver(const Value& args, const std::string& text) {
  std::optional<std::string> out_file = text_field(args, "out_file");
  if (out_file && !out_file->empty()) {
    _write_text(*out_file, text);
  } else {
    // Two writes rather than a copy of a script of many megabytes with its line end.
    write_stdout(text);
    write_stdout("\n");
  }
}

}  // namespace

std::string path_text(const std::string& path) {
  bool absolute = !path.empty() && path[0] == '/';
  std::string out;
  std::size_t i = 0;
  while (i < path.size()) {
    std::size_t j = path.find('/', i);
    if (j == std::string::npos) j = path.size();
    std::string segment = path.substr(i, j - i);
    if (!segment.empty() && segment != ".") {
      if (!out.empty()) out += '/';
      out += segment;
    }
    i = j + 1;
  }
  if (absolute) return "/" + out;
  return out.empty() ? "." : out;
}

std::string _read_text(const std::string& path) { return platform::read_source_file(path); }

void _write_text(const std::string& path, const std::string& text) {
  // Replaced whole: a full disk or any other failure leaves the earlier file as it was.
  platform::replace_text_file(path, text);
}

int run_stoppable(const std::function<void()>& solve) {
  int stopped_by = 0;
  {
    platform::ForegroundStopSignals stop_signals;
    try {
      solve();
    } catch (const platform::SolveStopped& e) {
      stopped_by = e.signal();
    }
    // A signal the run took no notice of (its child had just finished) still ends the program.
    if (stopped_by == 0) stopped_by = platform::ForegroundStopSignals::received();
  }
  return stopped_by;
}

int end_by_signal(int sig) {
  platform::end_by_signal(sig);
  return 128 + sig;
}

Value _run_solve(const std::string& model_path, const std::optional<std::string>& data_path,
                 const std::string& solver_key, const std::optional<std::uint64_t>& max_size) {
  platform::SolveOptions options;
  options.max_size = max_size;
  return platform::solve(
      path_text(model_path),
      data_path ? std::optional<std::string>(path_text(*data_path)) : std::nullopt, solver_key,
      options);
}

std::string _export_py(const std::string& model_path, const std::optional<std::string>& data_path,
                       const std::string& solver_key,
                       const std::optional<std::uint64_t>& max_size) {
  std::string model_text = _read_text(model_path);
  std::optional<std::string> data_text;
  if (data_path) data_text = _read_text(*data_path);
  platform::OPLCompiler compiler;
  compiler.max_size = max_size;
  compiler.names = platform::SourceNames{model_path, data_path.value_or("")};
  return std::move(compiler.compile_model(model_text, data_text, solver_key).code);
}

namespace {

// The library's own texts ("std::bad_alloc", "vector::reserve") say nothing to a modeller.
const char* const kTooLarge =
    "Error during solve/export: out of memory: the model is too large to build (check the sizes "
    "of its ranges and sets)\n";

}  // namespace

int run_solve(const Value& args) {
  std::string model_path = path_text(text_field(args, "model").value_or(""));
  std::optional<std::string> data_arg = text_field(args, "data");
  std::optional<std::string> data_path;
  if (data_arg && !data_arg->empty()) data_path = path_text(*data_arg);

  if (report_missing("model", model_path)) return 2;
  if (data_path && report_missing("data", *data_path)) return 2;
  std::string solver_key =
      text_field(args, "solver") == std::optional<std::string>("gurobi") ? "gurobi" : "scipy";
  std::optional<std::uint64_t> max_size;
  if (Value v = args.get(Value("max_size")); v.is_int()) {
    if (v.as_int() < 1) {
      write_stderr("Error: --max-size must be at least 1\n");
      return 2;
    }
    max_size = static_cast<std::uint64_t>(v.as_int());
  }

  try {
    if (text_field(args, "out") == std::optional<std::string>("py")) {
      deliver(args, _export_py(model_path, data_path, solver_key, max_size));
    } else {
      // The result's text straight from the run: a solution of millions of columns is not made
      // a mapping first.
      std::string text;
      if (int stopped_by = run_stoppable([&] {
            platform::SolveOptions options;
            options.max_size = max_size;
            text = platform::solve_json(
                path_text(model_path),
                data_path ? std::optional<std::string>(path_text(*data_path)) : std::nullopt,
                solver_key, options);
          }))
        return end_by_signal(stopped_by);
      deliver(args, text);
    }
    return 0;
  } catch (const std::bad_alloc&) {
    write_stderr(kTooLarge);
    return 1;
  } catch (const std::length_error&) {
    // A container asked for more elements than it can ever hold ("vector::reserve").
    write_stderr(kTooLarge);
    return 1;
  } catch (const std::exception& e) {
    write_stderr(std::string("Error during solve/export: ") + e.what() + "\n");
    return 1;
  }
}

}  // namespace zelmar::cli
