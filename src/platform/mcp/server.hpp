// An MCP server over JSON-RPC 2.0: a named server object, tools registered from a table, and a
// loop that serves one message per line on standard input and output.
//
// Both protocol eras are served, chosen by what the client sends: an `initialize` request opens
// the handshake era (2024-11-05 to 2025-11-25) for the rest of the process; a request whose
// `_meta` names a protocol version is served on its own, statelessly (2026-07-28). Tool calls run
// on worker threads, several at once up to a bound (ServerOptions::max_concurrent_calls), started
// in the order they arrive, while the loop goes on reading: `ping` and the other requests are
// answered meanwhile, and `notifications/cancelled` for a call that waits or runs drops it (the
// call's cancellation flag is set, see call_cancellation; a cancelled call is not answered). Calls
// beyond the bound wait for a free worker; one that finds too many waiting already is refused
// with SERVER_BUSY. Each answer is written whole, as one line, and the writer waits while the
// client does not read: the loop then stops reading too, so what the server holds stays bounded
// whatever the client does. A request that fails is answered with an error and the loop goes on;
// at the end of its input the loop cancels the calls left and returns once the running ones have
// ended.
#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/mcp/protocol.hpp"
#include "platform/mcp/tool.hpp"

namespace zelmar::platform::mcp {

struct ServerOptions {
  // The server's own version, as `serverInfo` reports it; empty: the project's version.
  std::string version;
  // A larger incoming message is refused with an error (and skipped up to its line end).
  std::size_t max_message_bytes = DEFAULT_MAX_MESSAGE_BYTES;
  // Tool calls run at once (1 to MAX_CONCURRENT_CALLS); 0: as many as the machine has cores.
  std::size_t max_concurrent_calls = 0;
  // Calls waiting for a worker beyond which a call is refused (SERVER_BUSY): their count, and the
  // bytes of their messages together (a call that finds none waiting is always taken).
  std::size_t max_waiting_calls = DEFAULT_MAX_WAITING_CALLS;
  std::size_t max_waiting_bytes = DEFAULT_MAX_WAITING_BYTES;
};

// The bound on tool calls run at once that `options` gives: its setting, or the machine's cores,
// within 1 to MAX_CONCURRENT_CALLS.
std::size_t concurrent_calls(const ServerOptions& options);

// The bound a --jobs value gives: a whole number from 1 to MAX_CONCURRENT_CALLS; ValueError naming
// `source` otherwise.
std::size_t parse_max_concurrent_calls(const std::string& text, const std::string& source);

class FastMCP {
 public:
  explicit FastMCP(std::string name, ServerOptions options = {});

  // Registers a tool; tools are listed in registration order. ValueError for a name taken.
  void tool(Tool tool);

  const std::string& name() const { return name_; }
  const std::vector<Tool>& tools() const { return tools_; }
  const ServerOptions& options() const { return options_; }
  // How many tool calls run() serves at once (see ServerOptions::max_concurrent_calls).
  void set_max_concurrent_calls(std::size_t calls) { options_.max_concurrent_calls = calls; }

  // Answers one message (a line without its line end): the response text, or nothing for a
  // notification, a response from the client or an empty line. Never throws for what the client
  // sent.
  std::optional<std::string> handle_message(std::string_view line);

  // The response to an incoming message larger than max_message_bytes.
  std::string oversized_message_response() const;

  // The response to the tool call `id` refused because too many calls wait already.
  std::string busy_response(const nlohmann::json& id) const;

  // Serves standard input and output until the end of input; returns the exit status (0). Only
  // protocol messages reach standard output: whatever else the process writes there is sent to
  // standard error.
  int run();

  // The same loop on the given file descriptors.
  int run(int in_fd, int out_fd);

 private:
  nlohmann::json dispatch(const std::string& method, const nlohmann::json& params);
  nlohmann::json initialize(const nlohmann::json& params);
  nlohmann::json discover() const;
  nlohmann::json list_tools(const nlohmann::json& params) const;
  nlohmann::json call_tool(const nlohmann::json& params);
  nlohmann::json server_info() const;

  std::string name_;
  ServerOptions options_;
  std::vector<Tool> tools_;
  // The version agreed by `initialize`; none until a client has sent one. Guarded by the mutex:
  // a tool call on a worker reads it while the loop may answer another `initialize`.
  std::optional<std::string> handshake_version_;
  std::shared_ptr<std::mutex> state_mutex_ = std::make_shared<std::mutex>();
};

}  // namespace zelmar::platform::mcp
