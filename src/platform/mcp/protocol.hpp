// The fixed vocabulary of the Model Context Protocol as this framework speaks it: protocol
// versions of both eras, JSON-RPC error codes and the reserved `_meta` keys.
#pragma once

#include <array>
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
// MCP: the request's protocol version is not one this server serves (data: supported, requested).
inline constexpr int UNSUPPORTED_PROTOCOL_VERSION = -32022;

// Reserved `_meta` keys of the per-request era.
inline constexpr const char* META_PROTOCOL_VERSION = "io.modelcontextprotocol/protocolVersion";
inline constexpr const char* META_CLIENT_CAPABILITIES =
    "io.modelcontextprotocol/clientCapabilities";
inline constexpr const char* META_SERVER_INFO = "io.modelcontextprotocol/serverInfo";

// Bytes one incoming message may hold (its line end excluded) unless the server is told otherwise.
inline constexpr std::size_t DEFAULT_MAX_MESSAGE_BYTES = std::size_t{16} << 20;

}  // namespace zelmar::platform::mcp
