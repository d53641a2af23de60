// The zelmar program: runs one command line and exits with its code.
#include <csignal>
#include <exception>
#include <string>
#include <vector>

#include "shared_types/errors.hpp"
#include "zelmar_cli/cli.hpp"
#include "zelmar_cli/output.hpp"

int main(int argc, char** argv) {
  // A closed output pipe is a write error the commands report, not a silent death.
  std::signal(SIGPIPE, SIG_IGN);
  std::vector<std::string> args(argv + 1, argv + argc);
  try {
    return zelmar::cli::main(args);
  } catch (const zelmar::PyError& e) {
    // A failure no command handles ends the program with its description and status 1.
    zelmar::cli::write_stderr("zelmar: " + e.type_name() + ": " + e.what() + "\n");
  } catch (const std::exception& e) {
    zelmar::cli::write_stderr(std::string("zelmar: ") + e.what() + "\n");
  }
  return 1;
}
