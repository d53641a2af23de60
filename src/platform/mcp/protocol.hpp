// The fixed vocabulary of the Model Context Protocol as this framework speaks it: protocol
// versions of both eras, JSON-RPC error codes and the reserved `_meta` keys.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace zelmar::platform::mcp {

// Versions reached through the `initialize` handshake, oldest first. A client asking for one of
// them gets it; any other version is answered with the latest.
inline constexpr std::array<std::string_view, 4> HANDSHAKE_PROTOCOL_VERSIONS = {
    "2024-11-05", "2025-03-26", "2025-06-18", "2025-11-25"};

// Versions whose requests carry the version and the client's capabilities in `_meta` and need no
// handshake.
inline constexpr std::array<std::string_view, 1> MODERN_PROTOCOL_VERSIONS = {"2026-07-28"};

// JSON-RPC 2.0 error codes.
inline constexpr int PARSE_ERROR = -32700;
inline constexpr int INVALID_REQUEST = -32600;
inline constexpr int METHOD_NOT_FOUND = -32601;
inline constexpr int INVALID_PARAMS = -32602;
inline constexpr int INTERNAL_ERROR = -32603;
// This server's own: a tool call found too many others waiting for a free worker and was refused
// (data: the limits); the client may send it again once some have been answered.
inline constexpr int SERVER_BUSY = -32000;
// MCP: the request's protocol version is not one this server serves (data: supported, requested).
inline constexpr int UNSUPPORTED_PROTOCOL_VERSION = -32022;

// Reserved `_meta` keys of the per-request era.
inline constexpr const char* META_PROTOCOL_VERSION = "io.modelcontextprotocol/protocolVersion";
inline constexpr const char* META_CLIENT_CAPABILITIES =
    "io.modelcontextprotocol/clientCapabilities";
inline constexpr const char* META_SERVER_INFO = "io.modelcontextprotocol/serverInfo";

// Bytes one incoming message may hold (its line end excluded) unless the server is told otherwise.
inline constexpr std::size_t DEFAULT_MAX_MESSAGE_BYTES = std::size_t{16} << 20;

// The most tool calls run at once that a server may be told to allow.
inline constexpr std::size_t MAX_CONCURRENT_CALLS = 64;

// Tool calls that may wait for a free worker, and the bytes their messages may hold together,
// unless the server is told otherwise. A call beyond either bound is refused (SERVER_BUSY), so
// that a client that floods requests cannot make the server hold them without limit.
inline constexpr std::size_t DEFAULT_MAX_WAITING_CALLS = 256;
inline constexpr std::size_t DEFAULT_MAX_WAITING_BYTES = std::size_t{64} << 20;

}  // namespace zelmar::platform::mcp
