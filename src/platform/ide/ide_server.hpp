// The IDE's HTTP server: the page and the JSON endpoints it calls, on 127.0.0.1 only.
//
//   GET  /                    the page          GET  /app.css, /app.js   its style and script
//   GET  /api/files           model and data files under the folder
//   GET  /api/file?path=P     {"path", "text"}  POST /api/file {"path", "text"}   save
//   POST /api/solve           {"model", "data", "solver"} -> {"result": result mapping}
//   POST /api/export          {"model", "data", "solver"} -> {"code": script}
//   POST /api/quit            ends serve()
//
// Every request is checked on its headers alone, before its body is read, and answered 403 unless
// - its Host is 127.0.0.1 or localhost with this server's port (a page whose own name was made to
//   point here, DNS rebinding, gets nothing);
// - it carries the access token: in the header X-Zelmar-Token, or for a GET also in the query
//   parameter "token" (the page's address, its style and script); a POST takes it from the
//   header only, which a page of another site cannot set without the browser asking first;
// - a POST comes from no foreign Origin.
// Failures are JSON {"error": {"type", "message"}} (model errors add "line", "column" and
// "source", which editor).
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "access_token.hpp"
#include "http_server.hpp"
#include "oplide.hpp"
#include "workspace.hpp"

namespace zelmar::platform::ide {

// Sent with every response: the page may load only its own script and style and talk only to this
// server, so neither a typed-in model nor a result can make it reach the network.
inline constexpr const char* CONTENT_SECURITY_POLICY =
    "default-src 'none'; script-src 'self'; style-src 'self'; connect-src 'self'; "
    "img-src 'self' data:; base-uri 'none'; form-action 'none'; frame-ancestors 'none'";

inline constexpr const char* TOKEN_HEADER = "X-Zelmar-Token";

struct IDEServerSettings {
  // Longest run of one Solve in seconds; 0 or less: no limit.
  double solve_time_limit_seconds = DEFAULT_SOLVE_TIME_LIMIT_SECONDS;
  // The connection and request limits (the body cap fits a save of the largest file).
  http::Limits limits = default_limits();
  static http::Limits default_limits();
};

class IDEServer {
 public:
  IDEServer(const std::filesystem::path& root, IDEBackend backend,
            std::string token = generate_access_token(), IDEServerSettings settings = {});
  ~IDEServer();
  IDEServer(const IDEServer&) = delete;
  IDEServer& operator=(const IDEServer&) = delete;

  // Listens on 127.0.0.1 at `port` (0: a free one) and returns the port. Throws RuntimeError
  // when the port cannot be bound.
  int bind(int port = 0);
  // Answers requests until stop() or the page's Quit; blocks.
  void serve();
  // Ends serve(), from any thread; before serve() it makes serve() return at once. Solves in
  // progress are cancelled (their Python children ended) and answered 503.
  void stop();

  bool quit_requested() const;
  int port() const;
  // http://127.0.0.1:PORT/?token=TOKEN
  std::string url() const;
  const Workspace& workspace() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace zelmar::platform::ide
