// Test support: faults the solve runner's harness meets during a solve
// (support/harness_faults/sitecustomize.py, which every interpreter started with these variables
// loads): a disk that fills the moment the harness writes its outcome, and an interpreter held in
// Python code while a stop signal reaches it. And a small tmpfs to fill, where one can be mounted.
#pragma once

#include <sys/mount.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "support/scratch_dir.hpp"

namespace zelmar::testing {

// The variables that fill the disk of `filler` (a file of a small file system that holds the run
// folder) the moment the harness opens a file of its outcome to write it.
inline std::vector<std::pair<std::string, std::string>> disk_filling_environment(
    const std::string& filler) {
  return {{"PYTHONPATH", ZELMAR_HARNESS_FAULTS_DIR}, {"ZELMAR_TEST_DISK_FULL", "fill:" + filler}};
}

// The variables that make those opens fail with ENOSPC themselves (no file system is filled).
inline std::vector<std::pair<std::string, std::string>> disk_full_environment() {
  return {{"PYTHONPATH", ZELMAR_HARNESS_FAULTS_DIR}, {"ZELMAR_TEST_DISK_FULL", "refuse"}};
}

// The variables that make the interpreter print "holding" on its standard error just before it
// runs the script (or the solver block) and wait in Python code for minutes.
inline std::vector<std::pair<std::string, std::string>> holding_environment() {
  return {{"PYTHONPATH", ZELMAR_HARNESS_FAULTS_DIR}, {"ZELMAR_TEST_HOLD", "1"}};
}

// A tmpfs of one MiB mounted on a fresh folder, unmounted with the object; where it cannot be
// mounted (not root, or a container without CAP_SYS_ADMIN), why_not() says why.
class SmallTmpfs {
 public:
  SmallTmpfs() {
    if (::mount("tmpfs", dir_.path().c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=1m") == 0) {
      mounted_ = true;
    } else {
      const int e = errno;
      why_not_ = std::string("a tmpfs cannot be mounted here (") + std::strerror(e) +
                 "): filling a disk for real needs root or CAP_SYS_ADMIN";
    }
  }
  SmallTmpfs(const SmallTmpfs&) = delete;
  SmallTmpfs& operator=(const SmallTmpfs&) = delete;
  ~SmallTmpfs() {
    if (mounted_) ::umount2(dir_.path().c_str(), MNT_DETACH);
  }
  bool mounted() const { return mounted_; }
  const std::string& why_not() const { return why_not_; }
  const std::string& path() const { return dir_.path(); }
  std::string file(const std::string& name) const { return dir_.file(name); }

 private:
  ScratchDir dir_;
  bool mounted_ = false;
  std::string why_not_;
};

}  // namespace zelmar::testing
