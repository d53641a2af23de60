// The handlers of the zelmar sub-commands and the file helpers the solve command shares with the
// generative commands. Each handler takes the parsed arguments (a dict of field to value, every
// field present) and returns the exit code.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "shared_types/value.hpp"

namespace zelmar::cli {

// No sub-command, and `ide`: opens the IDE (debug from the `debug` field) and returns 0 when it
// is closed.
int run_ide(const Value& args);

// `solve`: checks the files, then solves (--out json) or exports the script (--out py).
int run_solve(const Value& args);

// The `genai` sub-commands.
int run_genai_list_models(const Value& args);
int run_genai_list_methods(const Value& args);
int run_genai_generate(const Value& args);
int run_genai_insight(const Value& args);
int run_genai_ask(const Value& args);

// Runs `solve` (a call of _run_solve) so that Ctrl-C or SIGTERM ends its Python child and removes
// the run folder first; returns the signal that stopped it, 0 when it finished. Other failures
// propagate.
int run_stoppable(const std::function<void()>& solve);
// Ends the program as signal `sig` ends it (a shell sees 128 + sig); returns 128 + sig should the
// signal not end it.
int end_by_signal(int sig);

// The normal text form of a path: runs of "/" become one, "." segments and a trailing "/" go,
// ".." stays, and a path with no segments left is ".".
std::string path_text(const std::string& path);

// The whole file as text (strict UTF-8, line ends made "\n").
std::string _read_text(const std::string& path);
// Creates or replaces the file with exactly `text`, whole: on failure the earlier file is as it
// was.
void _write_text(const std::string& path, const std::string& text);
// The result mapping of the solve runner for the files and back-end key.
// `max_size` is the size limit of --max-size (none: the compiler's default).
Value _run_solve(const std::string& model_path, const std::optional<std::string>& data_path,
                 const std::string& solver_key,
                 const std::optional<std::uint64_t>& max_size = std::nullopt);
// The generated script for the files and back-end key.
std::string _export_py(const std::string& model_path, const std::optional<std::string>& data_path,
                       const std::string& solver_key,
                       const std::optional<std::uint64_t>& max_size = std::nullopt);

}  // namespace zelmar::cli
