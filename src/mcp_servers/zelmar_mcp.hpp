// "Zelmar MCP": the compile-and-solve MCP server. Its five tools read the grammar document, solve
// a model given as files or as text, and export the generated solver script of such a model.
#pragma once

#include <string>

#include "mcp_servers/file_access.hpp"
#include "platform/mcp/server.hpp"
#include "shared_types/value.hpp"

namespace zelmar::mcp_servers {

// The server's name, as clients see it.
inline constexpr const char* ZELMAR_MCP_NAME = "Zelmar MCP";

// Return the Zelmar grammar file contents as a UTF-8 string.
std::string read_zelmar_grammar();

// The tools' documentation texts: their descriptions in the tool listing.
extern const char* const READ_ZELMAR_GRAMMAR_TOOL_DOC;
extern const char* const SOLVE_FILES_TOOL_DOC;
extern const char* const EXPORT_PY_FILES_TOOL_DOC;
extern const char* const SOLVE_STRINGS_TOOL_DOC;
extern const char* const EXPORT_PY_STRINGS_TOOL_DOC;

// How long one solve's script may run before it is stopped (as the IDE's Solve does), unless the
// server is told otherwise (--timeout, ZELMAR_MCP_TIMEOUT).
inline constexpr double DEFAULT_SOLVE_TIME_LIMIT_SECONDS = 600;
// The largest time limit accepted: far beyond any solve, and far from overflowing a deadline.
inline constexpr double MAX_SOLVE_TIME_LIMIT_SECONDS = 1e9;
// The environment variable that sets the time limit when --timeout is not given.
inline constexpr const char* TIMEOUT_ENVIRONMENT_VARIABLE = "ZELMAR_MCP_TIMEOUT";

struct ZelmarMcpSettings {
  // Seconds a solve's script may run; 0: no limit.
  double solve_time_limit_seconds = DEFAULT_SOLVE_TIME_LIMIT_SECONDS;
};

// The server with its five tools registered, in this order: read_zelmar_grammar_tool,
// solve_files_tool, export_py_files_tool, solve_strings_tool, export_py_strings_tool. The file
// tools read only what `files` allows.
platform::mcp::FastMCP make_zelmar_mcp(const FileAccess& files = FileAccess(),
                                       const ZelmarMcpSettings& settings = {});

// The time limit a --timeout value (or the environment variable's) gives: a number of seconds
// above 0 and at most MAX_SOLVE_TIME_LIMIT_SECONDS; ValueError naming `source` otherwise.
double parse_solve_time_limit(const std::string& text, const std::string& source);

// The documentation text of the server: what it offers and how a client starts it, with
// `command` (the program's path) in the example configuration.
std::string zelmar_mcp_documentation(const std::string& command);

}  // namespace zelmar::mcp_servers
