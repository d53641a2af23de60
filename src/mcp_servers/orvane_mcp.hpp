// "Orvane MCP": the generative MCP server. Its six tools list the language-model providers, their
// models and the generative methods, have a language model write a model file and a data file
// from a prose prompt, ask a language model for feedback on a model, and run the insight flow
// (generate, solve, explain).
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "mcp_servers/orvane_generation.hpp"
#include "mcp_servers/workspace.hpp"
#include "platform/mcp/server.hpp"
#include "shared_types/value.hpp"

namespace zelmar::mcp_servers {

// The server's name, as clients see it.
inline constexpr const char* ORVANE_MCP_NAME = "Orvane MCP";

// The environment variable that sets the time limit of one tool call's provider work (seconds)
// when no --timeout option is given.
inline constexpr const char* TIMEOUT_ENVIRONMENT_VARIABLE = "ORVANE_MCP_TIMEOUT";

// The solver name of the insight tool when the caller names none.
inline constexpr const char* ORVANE_DEFAULT_SOLVER = "highs";

// The generative methods, (display name, method id).
const std::vector<std::pair<std::string, std::string>>& METHODS();

// The tools' documentation texts: their descriptions in the tool listing.
extern const char* const LIST_PROVIDERS_TOOL_DOC;
extern const char* const LIST_MODELS_TOOL_DOC;
extern const char* const LIST_METHODS_TOOL_DOC;
extern const char* const GENERATE_TOOL_DOC;
extern const char* const ASK_TOOL_DOC;
extern const char* const INSIGHT_TOOL_DOC;

struct OrvaneSettings {
  GenerationSettings generation;
  // The folder whose .mod and .dat files generate_tool writes and ask_tool reads; empty: the
  // working folder.
  std::string workspace_root;
};

// The provider ids of the package's enumeration, in its order; the fixed list "openai",
// "google", "ollama" when the enumeration cannot be read.
Value list_providers(const GenerativePackage& package);

// The model names of the provider (normalised) that its lister returns, with `prefix` passed on
// only when it is a non-empty text. Runs on a worker thread within the call's time limit.
Value list_models(const GenerationSettings& settings,
                  const Value& provider = Value(DEFAULT_PROVIDER), const Value& prefix = Value());

// The insight flow: generate into a fresh folder "zelmar_mcp_*" under the system's temporary
// folder (kept for the client), solve, have the solution explained and report it as markdown.
// Solve and feedback failures become {"error": ...} entries; everything else raises.
Value insight_tool(const GenerationSettings& settings, const Value& prompt,
                   const Value& provider = Value(), const Value& llm_model = Value(),
                   const Value& iterations = Value(5),
                   const Value& solver = Value(ORVANE_DEFAULT_SOLVER));

// The server with its six tools registered, in this order: list_providers_tool,
// list_models_tool, list_methods_tool, generate_tool, ask_tool, insight_tool. Every result and
// error text has the providers' keys blanked out.
platform::mcp::FastMCP make_orvane_mcp(OrvaneSettings settings = {});

// The documentation text of the server: what it offers and how a client starts it, with
// `command` (the program's path) in the example configuration.
std::string orvane_mcp_documentation(const std::string& command);

}  // namespace zelmar::mcp_servers
