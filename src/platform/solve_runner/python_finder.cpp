#include "platform/solve_runner/python_finder.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <map>
#include <mutex>

// ZELMAR_CONFIGURED_PYTHON comes from the build (empty when none was configured).

namespace zelmar::platform::detail {

namespace {

bool is_executable_file(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

std::mutex& memory_mutex() {
  static std::mutex m;
  return m;
}

std::map<std::string, std::string>& memory() {
  static std::map<std::string, std::string> m;
  return m;
}

std::optional<std::string>& configured_override() {
  static std::optional<std::string> value;
  return value;
}

}  // namespace

std::string configured_python() {
  const auto& o = configured_override();
  return o ? *o : std::string(ZELMAR_CONFIGURED_PYTHON);
}

ConfiguredPythonOverride::ConfiguredPythonOverride(std::string python)
    : previous_(configured_override()) {
  configured_override() = std::move(python);
}

ConfiguredPythonOverride::~ConfiguredPythonOverride() { configured_override() = previous_; }

std::string find_on_path(const std::string& name) {
  const char* path = std::getenv("PATH");
  if (path == nullptr) return {};
  std::string all(path);
  std::size_t start = 0;
  while (start <= all.size()) {
    std::size_t end = all.find(':', start);
    if (end == std::string::npos) end = all.size();
    std::string dir = all.substr(start, end - start);
    if (!dir.empty() && dir[0] == '/') {
      std::string candidate = dir;
      if (dir.back() != '/') candidate += '/';
      candidate += name;
      if (is_executable_file(candidate)) return candidate;
    }
    start = end + 1;
  }
  return {};
}

std::vector<std::string> python_candidates(const std::optional<std::string>& explicit_python) {
  std::vector<std::string> wanted;
  auto add_setting = [&](const std::string& setting) {
    if (setting.empty()) return;
    if (setting.find('/') != std::string::npos) {
      wanted.push_back(setting);
    } else {
      std::string found = find_on_path(setting);
      wanted.push_back(found.empty() ? setting : found);
    }
  };
  if (explicit_python) add_setting(*explicit_python);
  add_setting(configured_python());
  const char* venv = std::getenv("VIRTUAL_ENV");
  if (venv != nullptr && venv[0] == '/') {
    std::string candidate(venv);
    if (candidate.back() != '/') candidate += '/';
    wanted.push_back(candidate + "bin/python3");
  }
  std::string on_path = find_on_path("python3");
  if (!on_path.empty()) wanted.push_back(on_path);
  wanted.push_back("/usr/bin/python3");

  // Duplicates go by the path text: a virtual environment's python3 is often a link to the
  // system's interpreter, yet it sees other packages, so resolved paths must not be merged.
  std::vector<std::string> result;
  for (const auto& w : wanted) {
    bool dup = false;
    for (const auto& r : result) dup = dup || r == w;
    if (!dup) result.push_back(w);
  }
  return result;
}

std::optional<std::string> remembered_python(const std::string& key) {
  std::lock_guard<std::mutex> lock(memory_mutex());
  auto it = memory().find(key);
  if (it == memory().end()) return std::nullopt;
  return it->second;
}

void remember_python(const std::string& key, const std::string& python) {
  std::lock_guard<std::mutex> lock(memory_mutex());
  memory()[key] = python;
}

void forget_python(const std::string& key) {
  std::lock_guard<std::mutex> lock(memory_mutex());
  memory().erase(key);
}

}  // namespace zelmar::platform::detail
