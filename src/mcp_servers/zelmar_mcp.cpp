#include "mcp_servers/zelmar_mcp.hpp"

#include <exception>
#include <nlohmann/json.hpp>
#include <optional>
#include <utility>

#include "mcp_servers/boundary_checks.hpp"
#include "mcp_servers/zelmar_services.hpp"
#include "platform/grammars/grammar.hpp"
#include "shared_types/errors.hpp"

namespace zelmar::mcp_servers {

using platform::mcp::ParamType;
using platform::mcp::Tool;
using platform::mcp::ToolParam;

const char* const READ_ZELMAR_GRAMMAR_TOOL_DOC =
    "MCP tool returning the Zelmar grammar as a string.";

const char* const SOLVE_FILES_TOOL_DOC =
    "Solve an optimization model from `.mod` and optional `.dat` files.\n"
    "\n"
    "    Args:\n"
    "        model_path: Path to the OPL model file.\n"
    "        data_path: Optional path to the OPL data file.\n"
    "        solver: Solver name or alias. Supported values currently map to SciPy/HiGHS\n"
    "            or Gurobi depending on configuration.\n"
    "\n"
    "    Returns:\n"
    "        A dictionary containing solver outputs (status, objective value, variable\n"
    "        assignments, and any solver metadata) as produced by :func:`solve`.\n"
    "    ";

const char* const EXPORT_PY_FILES_TOOL_DOC =
    "Compile an OPL model (and optional data) to Python source.\n"
    "\n"
    "    This tool reads the given `.mod` and optional `.dat` file paths,\n"
    "    compiles them to Python using the internal compiler, and returns the\n"
    "    generated Python code as a string. It does not write the generated\n"
    "    code to disk (the caller may do so).\n"
    "\n"
    "    Args:\n"
    "        model_path: Filesystem path to an OPL model file (.mod).\n"
    "        data_path: Optional path to an OPL data file (.dat).\n"
    "        solver: Solver name or alias influencing backend codegen.\n"
    "\n"
    "    Returns:\n"
    "        A string containing the compiled Python source.\n"
    "\n"
    "    Raises:\n"
    "        Exceptions from the compiler (syntax/semantic errors) or I/O\n"
    "        errors reading the input files are propagated.\n"
    "    ";

const char* const SOLVE_STRINGS_TOOL_DOC =
    "Solve an OPL model and optional data provided as strings.\n"
    "\n"
    "    Args:\n"
    "        model_text: OPL model source code as a string.\n"
    "        data_text: Optional OPL data file contents as a string.\n"
    "        solver: Solver name or alias. This maps to the internal solver\n"
    "            backends (for example, ``highs`` -> SciPy/HiGHS or ``gurobi``).\n"
    "\n"
    "    Returns:\n"
    "        A dictionary containing solver outputs (status, objective value,\n"
    "        variable assignments, and any solver metadata) as produced by\n"
    "        :func:`solve`.\n"
    "    ";

const char* const EXPORT_PY_STRINGS_TOOL_DOC =
    "Compile OPL model and optional data provided as strings to Python.\n"
    "\n"
    "    Useful for programmatic use where model/data are held in memory. The\n"
    "    function returns the compiled Python source as a string.\n"
    "\n"
    "    Args:\n"
    "        model_text: OPL model source as a string.\n"
    "        data_text: Optional OPL data contents as a string.\n"
    "        solver: Solver name or alias affecting code generation.\n"
    "\n"
    "    Returns:\n"
    "        A string with the compiled Python source.\n"
    "\n"
    "    Raises:\n"
    "        Compilation errors or other exceptions raised by the internal\n"
    "        compiler are propagated to the caller.\n"
    "    ";

std::string read_zelmar_grammar() { return platform::zelmar_grammar_text(); }

namespace {

// The parameters model, data and solver of the four model tools.
std::vector<ToolParam> model_params(const char* model, const char* data) {
  return {{model, ParamType::Text, std::nullopt, ""},
          {data, ParamType::OptionalText, Value(), ""},
          {"solver", ParamType::Text, Value(DEFAULT_SOLVER), ""}};
}

// The tests of a model tool's arguments, in parameter order.
void check_model_args(const char* model, const char* data, const std::vector<Value>& args) {
  check_text_argument(model, args[0]);
  check_text_argument(data, args[1], true);
  check_text_argument("solver", args[2]);
}

std::optional<std::string> optional_path(const Value& v) {
  if (v.is_none() || v.as_str().empty()) return std::nullopt;
  return v.as_str();
}

// The files a model tool names: their texts and the paths its messages cite them by.
struct ModelFiles {
  Value model;
  Value data;  // none when no data file is named
  platform::SourceNames names;
};

// The texts of the model file and of the data file, each read from the one descriptor its checks
// looked at: the compiler gets those texts, never the files; its messages name them as the client
// did.
ModelFiles read_files(const FileAccess& files, const std::vector<Value>& args) {
  ModelFiles out;
  out.names.model = path_text(args[0].as_str());
  out.model = Value(files.read_text(out.names.model));
  if (std::optional<std::string> path = optional_path(args[1])) {
    out.names.data = path_text(*path);
    out.data = Value(files.read_text(out.names.data));
  }
  return out;
}

Value read_zelmar_grammar_tool(const std::vector<Value>&) {
  Value text(read_zelmar_grammar());
  check_result("str", text);
  return text;
}

}  // namespace

double parse_solve_time_limit(const std::string& text, const std::string& source) {
  double seconds = 0;
  std::size_t used = 0;
  try {
    seconds = std::stod(text, &used);
  } catch (const std::exception&) {
    used = 0;
  }
  // !(x > 0) also refuses NaN.
  if (used == 0 || used != text.size() || !(seconds > 0) || seconds > MAX_SOLVE_TIME_LIMIT_SECONDS)
    throw ValueError(source + " must be a number of seconds above 0 and at most 1e9, not '" + text +
                     "'");
  return seconds;
}

platform::mcp::FastMCP make_zelmar_mcp(const FileAccess& files, const ZelmarMcpSettings& settings) {
  const double limit = settings.solve_time_limit_seconds;
  platform::mcp::FastMCP mcp(ZELMAR_MCP_NAME);
  mcp.tool(
      Tool{"read_zelmar_grammar_tool", READ_ZELMAR_GRAMMAR_TOOL_DOC, {}, read_zelmar_grammar_tool});
  mcp.tool(Tool{"solve_files_tool", SOLVE_FILES_TOOL_DOC, model_params("model_path", "data_path"),
                [files, limit](const std::vector<Value>& args) {
                  check_model_args("model_path", "data_path", args);
                  ModelFiles read = read_files(files, args);
                  Value result =
                      solve_from_strings(read.model, read.data, args[2], limit, read.names);
                  check_result("dict", result);
                  return result;
                }});
  mcp.tool(Tool{"export_py_files_tool", EXPORT_PY_FILES_TOOL_DOC,
                model_params("model_path", "data_path"), [files](const std::vector<Value>& args) {
                  check_model_args("model_path", "data_path", args);
                  ModelFiles read = read_files(files, args);
                  return Value(export_py_from_strings(read.model, read.data, args[2], read.names));
                }});
  mcp.tool(Tool{"solve_strings_tool", SOLVE_STRINGS_TOOL_DOC,
                model_params("model_text", "data_text"), [limit](const std::vector<Value>& args) {
                  check_model_args("model_text", "data_text", args);
                  Value result = solve_from_strings(args[0], args[1], args[2], limit);
                  check_result("dict", result);
                  return result;
                }});
  mcp.tool(Tool{"export_py_strings_tool", EXPORT_PY_STRINGS_TOOL_DOC,
                model_params("model_text", "data_text"), [](const std::vector<Value>& args) {
                  check_model_args("model_text", "data_text", args);
                  return Value(export_py_from_strings(args[0], args[1], args[2]));
                }});
  return mcp;
}

std::string zelmar_mcp_documentation(const std::string& command) {
  nlohmann::ordered_json config = {
      {"servers",
       {{ZELMAR_MCP_NAME,
         {{"type", "stdio"}, {"command", command}, {"args", nlohmann::json::array()}}}}},
      {"inputs", nlohmann::json::array()}};
  return "FastMCP server exposing Zelmar solver functionality as MCP tools.\n"
         "\n"
         "This module can be run as a standalone server or integrated into an existing\n"
         "MCP setup. It exposes tools for:\n"
         "\n"
         "- solving OPL models from files or strings\n"
         "- exporting compiled Python code from OPL inputs\n"
         "\n"
         "Example VS Code MCP config (.vscode/mcp.json):\n"
         "\n" +
         config.dump(2) + "\n";
}

}  // namespace zelmar::mcp_servers
