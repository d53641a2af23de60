// The services behind the tools of "Zelmar MCP": solving a model given as files or as text through
// the solve runner, and exporting its generated script through the compiler core. They catch
// nothing: every error reaches the tool, and through it the client.
#pragma once

#include <optional>
#include <string>

#include "platform/compiler/source_names.hpp"
#include "shared_types/value.hpp"

namespace zelmar::mcp_servers {

// The solver name an operation takes when the caller leaves it out.
inline constexpr const char* DEFAULT_SOLVER = "highs";

// Compile OPL model/data text to Python code.
// The script text from the compiler core for the back end that _normalize_solver names. TypeError
// for a model or solver that is not text, or data that is neither text nor None. Its errors name
// the texts as `names` does (empty: by line and column).
std::string _compile_to_python(const Value& model_text, const Value& data_text = Value(),
                               const Value& solver = Value(DEFAULT_SOLVER),
                               const platform::SourceNames& names = {});

// Solve a model from filesystem paths.
// The solve runner's result mapping for the paths (in their normal text form; an empty data path
// is no data) with the back-end key of _solve_backend. A script still running after
// `time_limit_seconds` (0: no limit) is stopped with a TimeoutError. Its errors name the files by
// those paths, or as `names` does when given.
Value solve_from_files(const std::string& model_path,
                       const std::optional<std::string>& data_path = std::nullopt,
                       const Value& solver = Value(DEFAULT_SOLVER), double time_limit_seconds = 0,
                       const std::optional<platform::SourceNames>& names = std::nullopt);

// Solve a model provided as strings.
// Writes "model.mod" and, unless the data is None, "data.dat" into a fresh private folder, solves
// them through solve_from_files and removes the folder on every way out. Its errors name the texts
// as `names` does (the files they were read from, for the file tools), not by the folder's files:
// by default by line and column.
Value solve_from_strings(const Value& model_text, const Value& data_text = Value(),
                         const Value& solver = Value(DEFAULT_SOLVER), double time_limit_seconds = 0,
                         const platform::SourceNames& names = {});

// Compile model/data text into Python code.
// Its errors name the texts as `names` does (by default by line and column).
std::string export_py_from_strings(const Value& model_text, const Value& data_text = Value(),
                                   const Value& solver = Value(DEFAULT_SOLVER),
                                   const platform::SourceNames& names = {});

}  // namespace zelmar::mcp_servers
