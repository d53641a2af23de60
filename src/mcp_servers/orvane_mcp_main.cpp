// The orvane_mcp program: serves "Orvane MCP" over standard input and output until the client
// closes its input.
//   orvane_mcp [--root DIR] [--timeout SECONDS]
//     --root DIR         generate_tool writes and ask_tool reads .mod/.dat files only inside DIR
//                        (default: the environment variable ORVANE_MCP_ROOT, else the working
//                        folder)
//     --timeout SECONDS  the time limit of one tool call's provider work (default:
//                        ORVANE_MCP_TIMEOUT, else 600)
//     --jobs N           at most N tool calls run at once (default: the machine's cores)
//   orvane_mcp --help    what the server offers and a client configuration
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <optional>
#include <string>

#include "mcp_servers/file_access.hpp"
#include "mcp_servers/orvane_mcp.hpp"
#include "mcp_servers/scratch_dir.hpp"
#include "mcp_servers/worker_thread.hpp"
#include "platform/mcp/server.hpp"
#include "platform/mcp/tool.hpp"

namespace {

// A positive number of seconds up to MAX_CALL_TIMEOUT, or none.
std::optional<double> seconds_of(const std::string& text) {
  char* end = nullptr;
  double value = std::strtod(text.c_str(), &end);
  if (text.empty() || end == nullptr || *end != '\0' || !std::isfinite(value) || value <= 0 ||
      value > zelmar::mcp_servers::MAX_CALL_TIMEOUT)
    return std::nullopt;
  return value;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace zelmar::mcp_servers;
  OrvaneSettings settings;
  if (const char* env = std::getenv(WORKSPACE_ENVIRONMENT_VARIABLE); env && *env)
    settings.workspace_root = env;
  std::string timeout_text;
  const char* timeout_source = TIMEOUT_ENVIRONMENT_VARIABLE;
  if (const char* env = std::getenv(TIMEOUT_ENVIRONMENT_VARIABLE); env && *env) timeout_text = env;
  std::optional<std::string> jobs;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      std::cout << orvane_mcp_documentation(program_path(argv[0]));
      std::cout << "\nOptions:\n"
                << "  --root DIR         generate_tool writes and ask_tool reads .mod/.dat files "
                   "only inside DIR\n"
                << "                     (default: $" << WORKSPACE_ENVIRONMENT_VARIABLE
                << ", else the working folder)\n"
                << "  --timeout SECONDS  time limit of one tool call's provider work (default: $"
                << TIMEOUT_ENVIRONMENT_VARIABLE << ", else 600)\n"
                << "  --jobs N           run at most N tool calls at once, 1 to "
                << zelmar::platform::mcp::MAX_CONCURRENT_CALLS
                << " (default: the machine's cores); more wait their turn\n";
      return 0;
    }
    if (arg == "--root" && i + 1 < argc) {
      settings.workspace_root = argv[++i];
    } else if (arg.rfind("--root=", 0) == 0) {
      settings.workspace_root = arg.substr(7);
    } else if (arg == "--timeout" && i + 1 < argc) {
      timeout_text = argv[++i];
      timeout_source = "--timeout";
    } else if (arg.rfind("--timeout=", 0) == 0) {
      timeout_text = arg.substr(10);
      timeout_source = "--timeout";
    } else if (arg == "--jobs" && i + 1 < argc) {
      jobs = argv[++i];
    } else if (arg.rfind("--jobs=", 0) == 0) {
      jobs = arg.substr(7);
    } else {
      std::cerr << "orvane_mcp: unknown argument '" << arg << "' (see --help)\n";
      return 2;
    }
  }
  if (!timeout_text.empty()) {
    std::optional<double> seconds = seconds_of(timeout_text);
    if (!seconds) {
      std::cerr << "orvane_mcp: " << timeout_source
                << " must be a positive number of seconds up to "
                << static_cast<long long>(MAX_CALL_TIMEOUT) << " (a year), not '" << timeout_text
                << "'\n";
      return 2;
    }
    settings.generation.call_timeout = *seconds;
  }
  std::size_t max_calls = 0;  // the machine's cores
  if (jobs) {
    try {
      max_calls = zelmar::platform::mcp::parse_max_concurrent_calls(*jobs, "--jobs");
    } catch (const std::exception& e) {
      std::cerr << "orvane_mcp: " << e.what() << "\n";
      return 2;
    }
  }
  int status = 0;
  try {
    zelmar::platform::mcp::FastMCP mcp = make_orvane_mcp(settings);
    remove_scratch_dirs_on_stop_signals();
    mcp.set_max_concurrent_calls(max_calls);
    status = mcp.run();
  } catch (const std::exception& e) {
    std::cerr << "orvane_mcp: " << zelmar::platform::mcp::describe_exception(e) << "\n";
    return 1;
  }
  if (abandoned_workers_running() > 0) {
    // Calls that passed their time limit may still be waiting for a provider; the process ends
    // without them, and without their private folders.
    remove_live_scratch_dirs();
    std::fflush(nullptr);
    std::_Exit(status);
  }
  return status;
}
