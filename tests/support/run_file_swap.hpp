// Test support: a file of the solve runner's run folder swapped for a link, a sparse file or a
// FIFO the moment the harness has put a file in place (support/run_file_swap/sitecustomize.py,
// which every interpreter started with these variables loads), as a hostile process of the same
// user could do it. The swap is one per mark: once the mark exists, the runs that follow are left
// alone.
#pragma once

#include <sys/stat.h>

#include <chrono>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace zelmar::testing {

struct RunFileSwap {
  const char* trigger;  // the file of the run folder whose putting in place starts the swap
  const char* target;   // the file swapped
  const char* kind;     // "zero", "outside", "sparse" (1 TiB) or "fifo"
};

// The variables that make the interpreters swap `swap` once, creating `mark` when done (a copy
// for "outside" goes beside it, `mark`.outside).
inline std::vector<std::pair<std::string, std::string>> swap_environment(const RunFileSwap& swap,
                                                                         const std::string& mark) {
  return {{"PYTHONPATH", ZELMAR_RUN_FILE_SWAP_DIR},
          {"ZELMAR_TEST_SWAP", std::string(swap.trigger) + ":" + swap.target + ":" + swap.kind},
          {"ZELMAR_TEST_SWAP_MARK", mark}};
}

// Whether `path` exists (a link counts, whatever it names) within `seconds`.
inline bool appears_within(const std::string& path, double seconds) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  struct stat st {};
  while (::lstat(path.c_str(), &st) != 0) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

}  // namespace zelmar::testing
