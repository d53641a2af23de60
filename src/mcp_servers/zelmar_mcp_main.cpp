// The zelmar_mcp program: serves "Zelmar MCP" over standard input and output until the client
// closes its input.
//   zelmar_mcp [--root DIR] [--timeout SECONDS] [--jobs N]
//                             the file tools read only files inside DIR (default: the
//                             environment variable ZELMAR_MCP_ROOT, else anywhere); a solve's
//                             script is stopped after SECONDS (default: ZELMAR_MCP_TIMEOUT, else
//                             600); at most N tool calls run at once (default: the machine's
//                             cores)
//   zelmar_mcp --help         what the server offers and a client configuration
#include <cstddef>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <optional>
#include <string>

#include "mcp_servers/file_access.hpp"
#include "mcp_servers/scratch_dir.hpp"
#include "mcp_servers/zelmar_mcp.hpp"
#include "platform/mcp/server.hpp"
#include "platform/mcp/tool.hpp"

int main(int argc, char** argv) {
  using namespace zelmar::mcp_servers;
  std::optional<std::string> root;
  // Set but empty is a root that names no folder, refused at start as --root "" is; only an
  // unset variable means no root.
  if (const char* env = std::getenv(ROOT_ENVIRONMENT_VARIABLE)) root = env;
  std::optional<std::string> timeout;
  std::string timeout_source = TIMEOUT_ENVIRONMENT_VARIABLE;
  if (const char* env = std::getenv(TIMEOUT_ENVIRONMENT_VARIABLE); env && *env) timeout = env;
  std::optional<std::string> jobs;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      std::cout << zelmar_mcp_documentation(program_path(argv[0]));
      std::cout << "\nOptions:\n  --root DIR  read model and data files only inside DIR (default: $"
                << ROOT_ENVIRONMENT_VARIABLE << ", else anywhere)\n"
                << "  --timeout SECONDS  stop a solve whose script runs longer (default: $"
                << TIMEOUT_ENVIRONMENT_VARIABLE << ", else 600)\n"
                << "  --jobs N  run at most N tool calls at once, 1 to "
                << zelmar::platform::mcp::MAX_CONCURRENT_CALLS
                << " (default: the machine's cores); more wait their turn\n";
      return 0;
    }
    if (arg == "--root" && i + 1 < argc) {
      root = argv[++i];
    } else if (arg.rfind("--root=", 0) == 0) {
      root = arg.substr(7);
    } else if (arg == "--timeout" && i + 1 < argc) {
      timeout = argv[++i];
      timeout_source = "--timeout";
    } else if (arg.rfind("--timeout=", 0) == 0) {
      timeout = arg.substr(10);
      timeout_source = "--timeout";
    } else if (arg == "--jobs" && i + 1 < argc) {
      jobs = argv[++i];
    } else if (arg.rfind("--jobs=", 0) == 0) {
      jobs = arg.substr(7);
    } else {
      std::cerr << "zelmar_mcp: unknown argument '" << arg << "' (see --help)\n";
      return 2;
    }
  }
  ZelmarMcpSettings settings;
  if (timeout) {
    try {
      settings.solve_time_limit_seconds = parse_solve_time_limit(*timeout, timeout_source);
    } catch (const std::exception& e) {
      std::cerr << "zelmar_mcp: " << e.what() << "\n";
      return 2;
    }
  }
  std::size_t max_calls = 0;  // the machine's cores
  if (jobs) {
    try {
      max_calls = zelmar::platform::mcp::parse_max_concurrent_calls(*jobs, "--jobs");
    } catch (const std::exception& e) {
      std::cerr << "zelmar_mcp: " << e.what() << "\n";
      return 2;
    }
  }
  try {
    zelmar::platform::mcp::FastMCP mcp = make_zelmar_mcp(FileAccess(root), settings);
    remove_scratch_dirs_on_stop_signals();
    mcp.set_max_concurrent_calls(max_calls);
    return mcp.run();
  } catch (const std::exception& e) {
    std::cerr << "zelmar_mcp: " << zelmar::platform::mcp::describe_exception(e) << "\n";
    return 1;
  }
}
