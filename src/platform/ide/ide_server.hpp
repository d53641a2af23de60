// The IDE's HTTP server: the page and the JSON endpoints it calls, on 127.0.0.1 only.
//
//   GET  /                    the page          GET  /app.css, /app.js   its style and script
//   GET  /api/files           model and data files under the folder
//   GET  /api/file?path=P     {"path", "text"}  POST /api/file {"path", "text"}   save
//   POST /api/solve           {"model", "data", "solver"} -> {"result": result mapping}
//   POST /api/export          {"model", "data", "solver"} -> {"code": script}
//   POST /api/quit            ends serve()
//
// Every request must carry the access token, in the header X-Zelmar-Token or the query parameter
// "token"; anything else is answered 403 before it reaches a handler. Failures are JSON
// {"error": {"type", "message"}} (model errors add "line", "column" and "source", which editor).
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "access_token.hpp"
#include "oplide.hpp"
#include "workspace.hpp"

namespace zelmar::platform::ide {

// Sent with every response: the page may load only its own script and style and talk only to this
// server, so neither a typed-in model nor a result can make it reach the network.
inline constexpr const char* CONTENT_SECURITY_POLICY =
    "default-src 'none'; script-src 'self'; style-src 'self'; connect-src 'self'; "
    "img-src 'self' data:; base-uri 'none'; form-action 'none'; frame-ancestors 'none'";

inline constexpr const char* TOKEN_HEADER = "X-Zelmar-Token";

class IDEServer {
 public:
  IDEServer(const std::filesystem::path& root, IDEBackend backend,
            std::string token = generate_access_token());
  ~IDEServer();
  IDEServer(const IDEServer&) = delete;
  IDEServer& operator=(const IDEServer&) = delete;

  // Listens on 127.0.0.1 at `port` (0: a free one) and returns the port. Throws RuntimeError
  // when the port cannot be bound.
  int bind(int port = 0);
  // Answers requests until stop() or the page's Quit; blocks.
  void serve();
  // Ends serve(), from any thread; before serve() it makes serve() return at once.
  void stop();

  bool quit_requested() const;
  const std::string& token() const;
  int port() const;
  // http://127.0.0.1:PORT/?token=TOKEN
  std::string url() const;
  const Workspace& workspace() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace zelmar::platform::ide
