/*
 * Turns one line of JSON-RPC into at most one line of answer. handle_message parses the line and
 * checks the envelope, dispatch settles the protocol era and picks the method, and the result
 * travels back up to be wrapped with the request's id. Refusals are thrown by fail as RpcError and
 * become error lines in handle_message, while exceptions from a tool become tool results in
 * call_tool. Only the agreed handshake version is guarded by the mutex; tools_ and options_ are
 * read without it, so registration and settings must be finished before messages are handled on
 * several threads.
 */
#include "platform/mcp/server.hpp"

#include <algorithm>
#include <exception>
#include <thread>
#include <utility>

#include "shared_types/errors.hpp"
#include "shared_types/json.hpp"

namespace zelmar::platform::mcp {

namespace {

using nlohmann::json;

// A failure answered with a JSON-RPC error.
struct RpcError {
  int code;
  std::string message;
  json data;
};

[[noreturn]] void fail(int code, std::string message, json data = nullptr) {
  throw RpcError{code, std::move(message), std::move(data)};
}

// One line of UTF-8; bytes that are not UTF-8 (in a file name, say) become U+FFFD.
std::string line_text(const json& message) {
  // Indent -1 adds no line breaks and dump escapes those inside strings, so a message cannot split
  // into two lines. The default error handler would throw on bad UTF-8 instead.
  return message.dump(-1, ' ', false, json::error_handler_t::replace);
}

std::string result_line(const json& id, json result) {
  return line_text({{"jsonrpc", "2.0"}, {"id", id}, {"result", std::move(result)}});
}

std::string error_line(const json& id, int code, const std::string& message,
                       const json& data = nullptr) {
  json error = {{"code", code}, {"message", message}};
  if (!data.is_null()) error["data"] = data;
  return line_text({{"jsonrpc", "2.0"}, {"id", id}, {"error", std::move(error)}});
}

// MCP request ids are strings or integers (never null).
bool valid_id(const json& id) { return id.is_string() || id.is_number_integer(); }

// Null when the key is absent or the value is no object, so lookups can be chained without type
// checks. A member that is present with the value null still gives a pointer, which lets callers
// tell "id": null from no id.
const json* member(const json& object, const char* key) {
  if (!object.is_object()) return nullptr;
  auto it = object.find(key);
  return it == object.end() ? nullptr : &*it;
}

bool blank(std::string_view line) {
  return std::all_of(line.begin(), line.end(),
                     [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; });
}

template <std::size_t N>
bool listed(const std::array<std::string_view, N>& versions, const std::string& v) {
  return std::find(versions.begin(), versions.end(), v) != versions.end();
}

// Every version served, newest first: the modern ones, then the handshake ones.
json supported_versions() {
  json out = json::array();
  for (auto it = MODERN_PROTOCOL_VERSIONS.rbegin(); it != MODERN_PROTOCOL_VERSIONS.rend(); ++it)
    out.push_back(std::string(*it));
  for (auto it = HANDSHAKE_PROTOCOL_VERSIONS.rbegin(); it != HANDSHAKE_PROTOCOL_VERSIONS.rend();
       ++it)
    out.push_back(std::string(*it));
  return out;
}

// How long a client may keep a listing: the tools of a process never change.
constexpr std::int64_t kListingTtlMs = 3600000;

// The per-request era: a `_meta` that names a protocol version. Checks the version and the
// required capabilities member; a request of the other era passes untouched.
bool modern_request(const json& params) {
  const json* meta = member(params, "_meta");
  const json* version = meta ? member(*meta, META_PROTOCOL_VERSION) : nullptr;
  if (!version) return false;
  if (!version->is_string())
    fail(INVALID_PARAMS,
         std::string("Invalid params: _meta[\"") + META_PROTOCOL_VERSION + "\"] must be a string");
  const std::string& v = version->get_ref<const std::string&>();
  // Handshake versions are not accepted here: "2025-06-18" in _meta is refused, though the
  // supported list in the error names it too, as it can be reached through initialize.
  if (!listed(MODERN_PROTOCOL_VERSIONS, v))
    fail(UNSUPPORTED_PROTOCOL_VERSION, "Unsupported protocol version",
         {{"supported", supported_versions()}, {"requested", v}});
  const json* caps = member(*meta, META_CLIENT_CAPABILITIES);
  if (!caps || !caps->is_object())
    fail(INVALID_PARAMS, std::string("Invalid params: _meta[\"") + META_CLIENT_CAPABILITIES +
                             "\"] must be an object");
  return true;
}

}  // namespace

FastMCP::FastMCP(std::string name, ServerOptions options)
    : name_(std::move(name)), options_(std::move(options)) {}

void FastMCP::tool(Tool tool) {
  for (const Tool& t : tools_)
    if (t.name == tool.name)
      throw ValueError("a tool named '" + tool.name + "' is registered already");
  tools_.push_back(std::move(tool));
}

json FastMCP::server_info() const {
  return {{"name", name_},
          {"version", options_.version.empty() ? std::string(ZELMAR_VERSION) : options_.version}};
}

// The id is null because the line is refused by its size, before it is parsed.
std::string FastMCP::oversized_message_response() const {
  return error_line(nullptr, INVALID_REQUEST,
                    "Invalid Request: message larger than " +
                        std::to_string(options_.max_message_bytes) +
                        " bytes (the limit for one message); it was skipped");
}

std::string FastMCP::busy_response(const json& id) const {
  const std::size_t running = concurrent_calls(options_);
  return error_line(id, SERVER_BUSY,
                    "Server busy: " + std::to_string(running) +
                        " tool calls run and too many wait for their turn already; send this one "
                        "again once others have been answered",
                    {{"maxConcurrentCalls", running},
                     {"maxWaitingCalls", options_.max_waiting_calls},
                     {"maxWaitingBytes", options_.max_waiting_bytes}});
}

std::size_t concurrent_calls(const ServerOptions& options) {
  std::size_t calls = options.max_concurrent_calls;
  // hardware_concurrency may return 0 when the count is unknown; the clamp makes that 1, and 128
  // cores become 64.
  if (calls == 0) calls = std::thread::hardware_concurrency();
  return std::clamp<std::size_t>(calls, 1, MAX_CONCURRENT_CALLS);
}

std::size_t parse_max_concurrent_calls(const std::string& text, const std::string& source) {
  std::size_t calls = 0;
  // At most three characters keeps the sum below 1000, so it cannot overflow. "12" gives 1, then 1
  // * 10 + 2 = 12; "007" gives 7; "+8", " 8" and "" fail the digit test, and "100" fails the range
  // test.
  bool digits = !text.empty() && text.size() <= 3;
  for (char c : text) {
    digits = digits && c >= '0' && c <= '9';
    if (digits) calls = calls * 10 + static_cast<std::size_t>(c - '0');
  }
  if (!digits || calls < 1 || calls > MAX_CONCURRENT_CALLS)
    throw ValueError(source + " must be a whole number of tool calls from 1 to " +
                     std::to_string(MAX_CONCURRENT_CALLS) + ", not '" + text + "'");
  return calls;
}

std::optional<std::string> FastMCP::handle_message(std::string_view line) {
  if (blank(line)) return std::nullopt;
  if (line.size() > options_.max_message_bytes) return oversized_message_response();
  // Stays null until a valid id is read, so errors found earlier are answered with a null id.
  json id = nullptr;
  try {
    json message;
    try {
      message = json::parse(line.begin(), line.end());
    } catch (const json::parse_error& e) {
      std::string_view detail = e.what();  // "[json.exception.parse_error.101] parse error at ..."
      if (std::size_t cut = detail.find("] "); cut != std::string_view::npos)
        detail.remove_prefix(cut + 2);
      fail(PARSE_ERROR, "Parse error: " + std::string(detail));
    } catch (const json::out_of_range&) {
      // Valid JSON, but a number beyond what a double holds (a 400-digit id): nothing of the
      // message can be read, its id included.
      fail(INVALID_REQUEST, "Invalid Request: a number in the message is too large to read");
    }
    if (message.is_array())
      fail(INVALID_REQUEST,
           "Invalid Request: batches are not supported; send one message per line");
    if (!message.is_object())
      fail(INVALID_REQUEST, "Invalid Request: a message must be a JSON object");
    const json* id_member = member(message, "id");
    // Taken before the other checks so that their errors carry the request's id; an invalid id is
    // reported further down with null.
    if (id_member && valid_id(*id_member)) id = *id_member;
    const json* method = member(message, "method");
    // Looked up before the version check, so a client's response is dropped silently even without
    // a "jsonrpc" member.
    if (!method) {
      // A response from the client (this server sends no requests) needs no answer.
      if (member(message, "result") || member(message, "error")) return std::nullopt;
      fail(INVALID_REQUEST, "Invalid Request: no \"method\"");
    }
    const json* version = member(message, "jsonrpc");
    if (!version || *version != "2.0")
      fail(INVALID_REQUEST, "Invalid Request: \"jsonrpc\" must be \"2.0\"");
    if (id_member && !valid_id(*id_member))
      fail(INVALID_REQUEST, "Invalid Request: \"id\" must be a string or an integer");
    if (!method->is_string()) fail(INVALID_REQUEST, "Invalid Request: \"method\" must be a string");
    static const json kNoParams = json::object();
    const json* params = member(message, "params");
    if (!params || params->is_null()) params = &kNoParams;
    // This comes before the params check and dispatch: a tools/call without an id is not run, and
    // bad params in a notification draw no error.
    if (!id_member)
      return std::nullopt;  // notifications (initialized, cancelled, ...) need nothing
    if (!params->is_object()) fail(INVALID_PARAMS, "Invalid params: \"params\" must be an object");
    return result_line(id, dispatch(method->get_ref<const std::string&>(), *params));
  } catch (const RpcError& e) {
    // RpcError does not derive from std::exception, so it needs its own handler; without it a
    // refusal would reach the last one and lose its code and message.
    return error_line(id, e.code, e.message, e.data);
  } catch (const std::exception& e) {
    return error_line(id, INTERNAL_ERROR, "Internal error: " + describe_exception(e));
  } catch (...) {
    return error_line(id, INTERNAL_ERROR, "Internal error");
  }
}

json FastMCP::dispatch(const std::string& method, const json& params) {
  if (method == "initialize") return initialize(params);
  const bool modern = modern_request(params);
  if (method == "ping") {
    // Ping belongs to the handshake era only, but is answered even before initialize.
    if (modern) fail(METHOD_NOT_FOUND, "Method not found: ping");
    return json::object();
  }
  if (method != "server/discover" && method != "tools/list" && method != "tools/call")
    fail(METHOD_NOT_FOUND, "Method not found: " + method);
  if (!modern && method == "server/discover")
    fail(INVALID_PARAMS, std::string("Invalid params: server/discover needs _meta[\"") +
                             META_PROTOCOL_VERSION + "\"]");
  bool handshaken = false;
  {
    // The lock covers just this read; holding it through a tool call would make other requests
    // wait for that tool.
    std::lock_guard<std::mutex> lock(*state_mutex_);
    handshaken = handshake_version_.has_value();
  }
  if (!modern && !handshaken)
    fail(INVALID_PARAMS,
         std::string("Invalid params: no protocol version: send initialize first, or name the "
                     "version in _meta[\"") +
             META_PROTOCOL_VERSION + "\"]");
  json result = method == "server/discover" ? discover()
                : method == "tools/list"    ? list_tools(params)
                                            : call_tool(params);
  // A modern request is answered on its own, so the server's identity goes with the result rather
  // than with a handshake. Listings may also be cached, here for 3600000 ms, an hour; the outcome
  // of a call gets no such hint.
  if (modern) {
    result["resultType"] = "complete";
    result["_meta"] = {{META_SERVER_INFO, server_info()}};
    if (method != "tools/call") {
      result["ttlMs"] = kListingTtlMs;
      result["cacheScope"] = "public";
    }
  }
  return result;
}

json FastMCP::initialize(const json& params) {
  const json* requested = member(params, "protocolVersion");
  if (!requested || !requested->is_string())
    fail(INVALID_PARAMS, "Invalid params: initialize needs \"protocolVersion\" (a string)");
  const std::string& v = requested->get_ref<const std::string&>();
  // "2025-03-26" is agreed as asked; "2026-07-28" or "1.0" gets "2025-11-25". back() is the latest
  // only while the array stays ordered oldest first.
  const std::string agreed =
      listed(HANDSHAKE_PROTOCOL_VERSIONS, v) ? v : std::string(HANDSHAKE_PROTOCOL_VERSIONS.back());
  {
    std::lock_guard<std::mutex> lock(*state_mutex_);
    // A later initialize replaces the version; dispatch asks only whether there is one.
    handshake_version_ = agreed;
  }
  return {{"protocolVersion", agreed},
          {"capabilities", {{"tools", {{"listChanged", false}}}}},
          {"serverInfo", server_info()}};
}

json FastMCP::discover() const {
  return {{"supportedVersions", supported_versions()},
          {"capabilities", {{"tools", {{"listChanged", false}}}}}};
}

json FastMCP::list_tools(const json& params) const {
  // Every tool fits on one page, so no cursor this server handed out can exist.
  if (const json* cursor = member(params, "cursor"); cursor && !cursor->is_null())
    fail(INVALID_PARAMS, "Invalid params: unknown cursor");
  json tools = json::array();
  for (const Tool& t : tools_)
    tools.push_back(
        {{"name", t.name}, {"description", t.description}, {"inputSchema", input_schema(t)}});
  return {{"tools", std::move(tools)}};
}

json FastMCP::call_tool(const json& params) {
  const json* name = member(params, "name");
  if (!name || !name->is_string())
    fail(INVALID_PARAMS, "Invalid params: tools/call needs \"name\" (a string)");
  const std::string& tool_name = name->get_ref<const std::string&>();
  // The iterator is used while the tool runs, so nothing may be registered meanwhile: growing the
  // vector could move the tools and leave it dangling.
  auto it = std::find_if(tools_.begin(), tools_.end(),
                         [&](const Tool& t) { return t.name == tool_name; });
  if (it == tools_.end()) fail(INVALID_PARAMS, "Unknown tool: " + tool_name);
  const json* arguments = member(params, "arguments");
  if (arguments && !arguments->is_null() && !arguments->is_object())
    fail(INVALID_PARAMS, "Invalid params: \"arguments\" must be an object");
  // Failures in converting or binding arguments, or in the tool itself, come back as a result the
  // client can read, not as a JSON-RPC error. Missing or null arguments bind as an empty dict.
  // Something thrown that is no std::exception passes on to handle_message and becomes an internal
  // error.
  try {
    Value args = arguments && !arguments->is_null() ? from_json(*arguments) : Value::dict();
    return tool_result(it->function(bind_arguments(*it, args)));
  } catch (const std::exception& e) {
    return tool_error(describe_exception(e));
  }
}

}  // namespace zelmar::platform::mcp
