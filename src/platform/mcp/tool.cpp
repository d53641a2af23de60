/*
 * Turns a tool's parameter table into a JSON Schema, a client's name-to-value mapping into an
 * ordered argument vector, and a tool's value or failure into result JSON. input_schema and
 * bind_arguments read the same ToolParam entries, so a parameter published as required is also one
 * whose absence raises an error. The cancellation flag is state per thread: a worker in
 * FastMCP::run opens a scope around handle_message, and code called beneath it reads the flag
 * through call_cancellation.
 */
#include "platform/mcp/tool.hpp"

#include <new>

#include "shared_types/errors.hpp"
#include "shared_types/json.hpp"
#include "shared_types/pytext.hpp"

namespace zelmar::platform::mcp {

namespace {
// Not owned: whoever opens the scope keeps the flag alive until it ends, as the worker's Call does
// through its shared_ptr.
thread_local const std::atomic<bool>* t_call_cancellation = nullptr;
}  // namespace

const std::atomic<bool>* call_cancellation() { return t_call_cancellation; }

CallCancellationScope::CallCancellationScope(const std::atomic<bool>* flag)
    : before_(t_call_cancellation) {
  // The initializer has already saved the previous pointer, so nested scopes on one thread unwind
  // in reverse order.
  t_call_cancellation = flag;
}

CallCancellationScope::~CallCancellationScope() { t_call_cancellation = before_; }

namespace {

nlohmann::json type_schema(ParamType type) {
  switch (type) {
    case ParamType::Text:
      return {{"type", "string"}};
    case ParamType::OptionalText:
      return {{"anyOf", nlohmann::json::array({{{"type", "string"}}, {{"type", "null"}}})}};
    case ParamType::Integer:
      return {{"type", "integer"}};
  }
  return nlohmann::json::object();
}

// Python's list of names in a "missing ... arguments" message: 'a', 'a' and 'b', 'a', 'b', and 'c'.
std::string name_list(const std::vector<std::string>& names) {
  std::string out;
  for (std::size_t i = 0; i < names.size(); ++i) {
    // With three names, i = 1 adds ", " and i = 2 adds ", and "; with two, i = 1 adds " and "
    // without a comma.
    if (i > 0) out += names.size() == 2 ? " and " : (i + 1 == names.size() ? ", and " : ", ");
    out += "'" + names[i] + "'";
  }
  return out;
}

// What a tool takes, for the error of an argument it does not: "(its arguments: 'model_text',
// 'data_text', and 'solver')", or "(it takes no arguments)".
std::string arguments_taken(const Tool& tool) {
  if (tool.params.empty()) return "(it takes no arguments)";
  std::vector<std::string> names;
  names.reserve(tool.params.size());
  for (const ToolParam& p : tool.params) names.push_back(p.name);
  return "(its arguments: " + name_list(names) + ")";
}

// The JSON text of a result, as clients without structured content read it.
std::string json_text(const nlohmann::json& j) {
  // With `replace`, invalid UTF-8 in a result becomes U+FFFD; the default handler would throw
  // here.
  return j.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
}

nlohmann::json text_block(const std::string& text) { return {{"type", "text"}, {"text", text}}; }

}  // namespace

nlohmann::json input_schema(const Tool& tool) {
  nlohmann::json properties = nlohmann::json::object();
  nlohmann::json required = nlohmann::json::array();
  for (const ToolParam& p : tool.params) {
    nlohmann::json schema = type_schema(p.type);
    if (!p.description.empty()) schema["description"] = p.description;
    // What counts is that a default exists, not its value: a default of None still keeps the
    // parameter out of `required`.
    if (p.default_value)
      schema["default"] = to_json(*p.default_value);
    else
      required.push_back(p.name);
    properties[p.name] = std::move(schema);
  }
  nlohmann::json out = {{"type", "object"}, {"properties", std::move(properties)}};
  if (!required.empty()) out["required"] = std::move(required);
  out["additionalProperties"] = false;
  return out;
}

std::vector<Value> bind_arguments(const Tool& tool, const Value& arguments) {
  const Dict& given = arguments.as_dict();
  // Unknown names are looked for first, so a call that also lacks an argument reports the unknown
  // one. A key that is not a string matches no parameter.
  for (const auto& kv : given) {
    bool known = false;
    for (const ToolParam& p : tool.params)
      known = known || (kv.first.is_str() && kv.first.as_str() == p.name);
    if (!known)
      throw TypeError(tool.name + "() got an unexpected keyword argument " + py_repr(kv.first) +
                      " " + arguments_taken(tool));
  }
  std::vector<Value> bound;
  std::vector<std::string> missing;
  bound.reserve(tool.params.size());
  for (const ToolParam& p : tool.params) {
    // A None the client sends explicitly is bound as given; the default does not replace it.
    if (const Value* v = given.find(Value(p.name)))
      bound.push_back(*v);
    else if (p.default_value)
      bound.push_back(*p.default_value);
    else
      missing.push_back(p.name);
  }
  // All missing names go into one error. Returning instead would shift later arguments, since a
  // missing one leaves no gap in `bound`.
  if (!missing.empty())
    throw TypeError(tool.name + "() missing " + std::to_string(missing.size()) +
                    " required positional argument" + (missing.size() == 1 ? "" : "s") + ": " +
                    name_list(missing));
  return bound;
}

nlohmann::json tool_result(const Value& result) {
  nlohmann::json out = {{"content", nlohmann::json::array()}};
  if (result.is_none()) return out;
  if (result.is_str()) {
    out["content"].push_back(text_block(result.as_str()));
    return out;
  }
  nlohmann::json structured = to_json(result);
  // The text must be made before `structured` is moved from below.
  out["content"].push_back(text_block(json_text(structured)));
  // Structured content stays an object either way: a list [1, 2] becomes {"result": [1, 2]}.
  if (result.is_dict())
    out["structuredContent"] = std::move(structured);
  else
    out["structuredContent"] = {{"result", std::move(structured)}};
  return out;
}

nlohmann::json tool_error(const std::string& message) {
  return {{"content", nlohmann::json::array({text_block(message)})}, {"isError", true}};
}

std::string describe_exception(const std::exception& e) {
  if (const auto* py = dynamic_cast<const PyError*>(&e)) return py->type_name() + ": " + py->what();
  if (dynamic_cast<const std::bad_alloc*>(&e)) return "MemoryError: out of memory";
  return e.what();
}

}  // namespace zelmar::platform::mcp
