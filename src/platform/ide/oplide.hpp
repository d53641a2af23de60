// The local IDE behind `zelmar ide`.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "shared_types/value.hpp"

namespace zelmar::platform {

// What the IDE calls to solve and to export a model. The default goes through the solve runner and
// the compiler core; tests put fakes in its place.
struct IDEBackend {
  // (model path, data path or none, back-end key "scipy" or "gurobi") -> the result mapping.
  std::function<Value(const std::string&, const std::optional<std::string>&, const std::string&)>
      solve;
  // (model text, data text or none, back-end key) -> the generated script.
  std::function<std::string(const std::string&, const std::optional<std::string>&,
                            const std::string&)>
      export_script;
};

// The solve runner and OPLCompiler::compile_model.
IDEBackend default_ide_backend();

// How mainloop serves; the defaults are what `zelmar ide` uses.
struct IDEOptions {
  // The only directory whose files the page may open and save; unset: the working directory.
  std::optional<std::filesystem::path> root;
  // Port on 127.0.0.1; 0: a free one.
  int port = 0;
  // Start the desktop's browser on the page (only when the machine has a display and an opener).
  bool open_browser = true;
  // Unset: default_ide_backend().
  std::optional<IDEBackend> backend;
  // Called once the server listens, with the page's address (token included).
  std::function<void(const std::string& url)> on_ready;
};

class OPLIDE {
 public:
  // `debug` raises the loggers to debug level.
  explicit OPLIDE(bool debug = false);
  OPLIDE(bool debug, IDEOptions options);
  // Serves the IDE until the page's Quit or Ctrl-C; blocks. Prints the page's address.
  void mainloop();

 private:
  bool debug_;
  IDEOptions options_;
};

}  // namespace zelmar::platform
