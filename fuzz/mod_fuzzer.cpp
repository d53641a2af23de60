// Fuzz target of the .mod parser and checker: any model (with data after a line "%%") either
// compiles to a tree of known nodes or raises a sound SemanticError (mod_fuzz_check.hpp);
// anything else, a sanitizer report or a hang is a finding.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "mod_fuzz_check.hpp"
#include "shared_types/logger.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Skipped result declarations warn on standard error; keep the fuzzer's output readable.
  static const bool quiet = [] {
    zelmar::logging::Logger::get("zelmar.compiler").set_level(zelmar::logging::ERROR);
    return true;
  }();
  (void)quiet;
  std::string problem =
      zelmar::platform::mod_fuzz_problem({reinterpret_cast<const char*>(data), size});
  if (!problem.empty()) {
    std::fprintf(stderr, "%s\n", problem.c_str());
    std::abort();
  }
  return 0;
}
