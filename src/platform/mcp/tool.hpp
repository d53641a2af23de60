// One MCP tool as a server registers it: a name, the description clients show, typed parameters
// with defaults, and the function that runs it. The table of a server's tools drives its listing
// (names, descriptions, JSON Schemas) and its dispatch, so the two cannot drift apart.
#pragma once

#include <atomic>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "shared_types/value.hpp"

namespace zelmar::platform::mcp {

// The declared kind of a parameter, as the JSON Schema publishes it. The tool function still
// checks what it receives: a schema is advice to the client, not a guarantee.
enum class ParamType {
  Text,          // str
  OptionalText,  // str or None
  Integer,       // int
};

struct ToolParam {
  std::string name;
  ParamType type = ParamType::Text;
  // The value taken when the client leaves the parameter out; none: the parameter is required.
  std::optional<Value> default_value;
  // Optional words on the parameter for the schema; empty: none.
  std::string description;
};

// Receives the arguments in parameter order, defaults filled in, and returns the tool's result:
// text, a mapping, a list, a number or None. What it raises becomes a tool error (isError).
using ToolFunction = std::function<Value(const std::vector<Value>& args)>;

struct Tool {
  std::string name;
  std::string description;
  std::vector<ToolParam> params;
  ToolFunction function;
};

// The flag of the tool call running on this thread: set once the client has cancelled the request
// (notifications/cancelled) or closed its input, so that a long tool can stop early. nullptr
// outside a call that FastMCP::run serves.
const std::atomic<bool>* call_cancellation();

// Makes `flag` the cancellation flag of the calls this thread runs while the object lives.
class CallCancellationScope {
 public:
  explicit CallCancellationScope(const std::atomic<bool>* flag);
  ~CallCancellationScope();
  CallCancellationScope(const CallCancellationScope&) = delete;
  CallCancellationScope& operator=(const CallCancellationScope&) = delete;

 private:
  const std::atomic<bool>* before_;
};

// The JSON Schema of the tool's arguments: an object with one property per parameter (its type,
// `null` allowed for optional text, its default), the required ones listed, no others allowed.
nlohmann::json input_schema(const Tool& tool);

// The arguments of a call in parameter order, from the client's name-to-value mapping, defaults
// filled in. A missing required argument or a name the tool does not have raises TypeError in
// Python's words ("solve_files_tool() missing 1 required positional argument: 'model_path'"); for
// a name it does not have, the error also lists the names it does have ("... got an unexpected
// keyword argument 'data' (its arguments: 'model_text', 'data_text', and 'solver')").
std::vector<Value> bind_arguments(const Tool& tool, const Value& arguments);

// The `content` / `structuredContent` members of a successful tool result: text as one text
// block; a mapping as its JSON text and as structured content; other values as their JSON text and
// as structured content under "result"; None as no content.
nlohmann::json tool_result(const Value& result);

// A tool error result: the message as one text block, isError true.
nlohmann::json tool_error(const std::string& message);

// The message of a tool error for what a tool raised: "<Python type>: <text>" for the system's
// errors, the library's text for others.
std::string describe_exception(const std::exception& e);

}  // namespace zelmar::platform::mcp
