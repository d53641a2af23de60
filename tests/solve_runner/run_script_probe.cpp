// Test program: runs a script file through the solve runner with the default output handling and
// prints the result mapping as JSON, so tests can see what reaches which stream.
//   run_script_probe SCRIPT [SOLVER]
#include <exception>
#include <iostream>

#include "platform/files/text_file.hpp"
#include "platform/solve_runner/solve_runner.hpp"
#include "shared_types/errors.hpp"
#include "shared_types/json.hpp"

int main(int argc, char** argv) {
  if (argc < 2) return 64;
  try {
    zelmar::platform::SolveOptions options;
    options.python = ZELMAR_SOLVE_TEST_PYTHON;
    zelmar::Value result = zelmar::platform::run_script(zelmar::platform::read_text_file(argv[1]),
                                                        argc > 2 ? argv[2] : "scipy", options);
    std::cout << zelmar::py_json_dumps(result) << "\n";
    return 0;
  } catch (const std::exception& e) {
    std::cerr << "error: " << e.what() << "\n";
    return 1;
  }
}
