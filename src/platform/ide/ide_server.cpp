#include "ide_server.hpp"

#include <httplib.h>
#include <stdlib.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <thread>

#include "page_assets.hpp"
#include "result_json.hpp"
#include "shared_types/errors.hpp"
#include "shared_types/logger.hpp"

namespace zelmar::platform::ide {
namespace fs = std::filesystem;
using nlohmann::json;

namespace {

constexpr const char* kJsonType = "application/json; charset=utf-8";
constexpr const char* kHost = "127.0.0.1";
constexpr const char* kTokenPlaceholder = "{{TOKEN}}";

logging::Logger& logger() { return logging::Logger::get("zelmar.ide"); }

// A request the page got wrong (bad JSON, unknown solver): answered 400 with the message.
class BadRequest : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

json error_body(const std::string& type, const std::string& message) {
  return json{{"error", json{{"type", type}, {"message", message}}}};
}

void send_json(httplib::Response& res, int status, const json& body) {
  res.status = status;
  // Texts from a failed script may hold bytes that are not UTF-8; they must not break the answer.
  res.set_content(body.dump(-1, ' ', false, json::error_handler_t::replace), kJsonType);
}

// The error of a model or data fault, with the place the page highlights. A SemanticError does
// not say which file it is about; the data parser's messages begin with "Data error".
json semantic_error_body(const SemanticError& e) {
  json body = error_body(e.type_name(), e.what());
  json& err = body["error"];
  if (e.lineno()) err["line"] = *e.lineno();
  if (e.column()) err["column"] = *e.column();
  const std::string message = e.what();
  err["source"] = message.rfind("Data error", 0) == 0 ? "data" : "model";
  return body;
}

json parse_object(const httplib::Request& req) {
  json body = json::parse(req.body, nullptr, false);
  if (body.is_discarded() || !body.is_object())
    throw BadRequest("The request body must be a JSON object.");
  return body;
}

std::string required_text(const json& body, const char* key) {
  auto it = body.find(key);
  if (it == body.end() || !it->is_string())
    throw BadRequest(std::string("The request needs the text \"") + key + "\".");
  return it->get<std::string>();
}

// What Solve and Export take from the page: the editors' texts and the solver.
struct ModelRequest {
  std::string model;
  std::optional<std::string> data;  // none: the data editor is empty
  std::string backend_key;
};

ModelRequest parse_model_request(const httplib::Request& req) {
  const json body = parse_object(req);
  ModelRequest out;
  out.model = required_text(body, "model");
  if (auto it = body.find("data"); it != body.end() && !it->is_null()) {
    if (!it->is_string()) throw BadRequest("\"data\" must be a text or null.");
    std::string data = it->get<std::string>();
    const bool blank =
        std::all_of(data.begin(), data.end(), [](unsigned char c) { return std::isspace(c) != 0; });
    if (!blank) out.data = std::move(data);
  }
  std::string solver = "highs";
  if (auto it = body.find("solver"); it != body.end()) {
    if (!it->is_string()) throw BadRequest("\"solver\" must be a text.");
    solver = it->get<std::string>();
  }
  if (solver == "highs")
    out.backend_key = "scipy";
  else if (solver == "gurobi")
    out.backend_key = "gurobi";
  else
    throw BadRequest("Unknown solver '" + solver + "'; choose highs or gurobi.");
  return out;
}

// A private folder for the editors' texts while the solve runner reads them; removed afterwards.
class PrivateTempDir {
 public:
  PrivateTempDir() {
    std::string pattern = (fs::temp_directory_path() / "zelmar_ide_XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr)
      throw RuntimeError("cannot create a temporary folder for the solve");
    path_ = pattern;  // mkdtemp makes it 0700: no other user can read or swap the files
  }
  ~PrivateTempDir() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  PrivateTempDir(const PrivateTempDir&) = delete;
  PrivateTempDir& operator=(const PrivateTempDir&) = delete;

  std::string write(const std::string& name, const std::string& text) const {
    const fs::path p = path_ / name;
    std::FILE* f = std::fopen(p.c_str(), "wb");
    if (f == nullptr) throw RuntimeError("cannot write " + p.string());
    const bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    if (std::fclose(f) != 0 || !ok) throw RuntimeError("cannot write " + p.string());
    return p.string();
  }

 private:
  fs::path path_;
};

// Runs `work`, turning its failures into the JSON error answers the page shows.
template <class Work>
void answer(httplib::Response& res, Work&& work) {
  try {
    work();
  } catch (const BadRequest& e) {
    send_json(res, 400, error_body("BadRequest", e.what()));
  } catch (const WorkspaceError& e) {
    send_json(res, e.status(), error_body("FileError", e.what()));
  } catch (const SemanticError& e) {
    send_json(res, 422, semantic_error_body(e));
  } catch (const PyError& e) {
    send_json(res, 422, error_body(e.type_name(), e.what()));
  } catch (const std::exception& e) {
    logger().error(std::string("request failed: ") + e.what());
    send_json(res, 500, error_body("Error", e.what()));
  }
}

}  // namespace

struct IDEServer::Impl {
  Impl(const fs::path& root, IDEBackend b, std::string t)
      : workspace(root), backend(std::move(b)), token(std::move(t)) {}

  void install_routes();
  std::string page_html() const;
  void stop();

  httplib::Server server;
  Workspace workspace;
  IDEBackend backend;
  std::string token;
  int port = -1;
  std::atomic<bool> serving{false};
  std::atomic<bool> stopping{false};
  std::atomic<bool> quit{false};
  std::atomic<bool> stop_sent{false};
};

void IDEServer::Impl::stop() {
  stopping = true;
  // serve() may have begun without listening yet; wait until it listens or gives up.
  while (serving && !server.is_running()) std::this_thread::yield();
  // httplib's stop() must run once: a second call finds the socket closed.
  if (!stop_sent.exchange(true)) server.stop();
}

std::string IDEServer::Impl::page_html() const {
  for (const PageAsset& a : page_assets()) {
    if (a.path != "/index.html") continue;
    std::string html(a.body);
    for (std::size_t at = html.find(kTokenPlaceholder); at != std::string::npos;
         at = html.find(kTokenPlaceholder, at))
      html.replace(at, std::string_view(kTokenPlaceholder).size(), token);
    return html;
  }
  return {};
}

void IDEServer::Impl::install_routes() {
  server.set_default_headers({
      {"Content-Security-Policy", CONTENT_SECURITY_POLICY},
      {"X-Content-Type-Options", "nosniff"},
      {"X-Frame-Options", "DENY"},
      // The token is in the page's address; it must not travel in a Referer anywhere.
      {"Referrer-Policy", "no-referrer"},
      {"Cache-Control", "no-store"},
  });
  server.set_payload_max_length(2 * MAX_FILE_BYTES + 4096);
  // httplib's default adds SO_REUSEPORT, which would let a second server share a busy port and
  // take half of its connections; a busy port must be an error instead.
  server.set_socket_options([](socket_t sock) {
    int yes = 1;
    ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
  });

  server.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
    const std::string given = req.has_header(TOKEN_HEADER) ? req.get_header_value(TOKEN_HEADER)
                                                           : req.get_param_value("token");
    if (tokens_equal(given, token)) return httplib::Server::HandlerResponse::Unhandled;
    res.status = 403;
    res.set_content(
        "Forbidden: open the address that `zelmar ide` printed (it holds the access "
        "token).\n",
        "text/plain; charset=utf-8");
    return httplib::Server::HandlerResponse::Handled;
  });

  // Only the path is logged: the query holds the token.
  server.set_logger([](const httplib::Request& req, const httplib::Response& res) {
    logging::Logger& log = logger();
    if (log.is_enabled_for(logging::DEBUG))
      log.debug(req.method + " " + req.path + " " + std::to_string(res.status));
  });

  server.Get("/", [this](const httplib::Request&, httplib::Response& res) {
    res.set_content(page_html(), "text/html; charset=utf-8");
  });
  for (const PageAsset& a : page_assets()) {
    if (a.path == "/index.html") continue;
    server.Get(std::string(a.path), [a](const httplib::Request&, httplib::Response& res) {
      res.set_content(a.body.data(), a.body.size(), std::string(a.content_type).c_str());
    });
  }

  server.Get("/api/files", [this](const httplib::Request&, httplib::Response& res) {
    answer(res, [&] {
      send_json(res, 200,
                json{{"root", workspace.root().string()}, {"files", workspace.list_files()}});
    });
  });

  server.Get("/api/file", [this](const httplib::Request& req, httplib::Response& res) {
    answer(res, [&] {
      const std::string rel = req.get_param_value("path");
      send_json(res, 200, json{{"path", rel}, {"text", workspace.read_text(rel)}});
    });
  });

  server.Post("/api/file", [this](const httplib::Request& req, httplib::Response& res) {
    answer(res, [&] {
      const json body = parse_object(req);
      const std::string rel = required_text(body, "path");
      workspace.write_text(rel, required_text(body, "text"));
      send_json(res, 200, json{{"path", rel}, {"saved", true}});
    });
  });

  server.Post("/api/solve", [this](const httplib::Request& req, httplib::Response& res) {
    answer(res, [&] {
      const ModelRequest mr = parse_model_request(req);
      PrivateTempDir dir;
      const std::string model_path = dir.write("model.mod", mr.model);
      std::optional<std::string> data_path;
      if (mr.data) data_path = dir.write("data.dat", *mr.data);
      logger().debug("solving with back end " + mr.backend_key);
      const Value result = backend.solve(model_path, data_path, mr.backend_key);
      send_json(res, 200, json{{"result", value_to_page_json(result)}});
    });
  });

  server.Post("/api/export", [this](const httplib::Request& req, httplib::Response& res) {
    answer(res, [&] {
      const ModelRequest mr = parse_model_request(req);
      send_json(res, 200, json{{"code", backend.export_script(mr.model, mr.data, mr.backend_key)}});
    });
  });

  server.Post("/api/quit", [this](const httplib::Request&, httplib::Response& res) {
    quit = true;
    send_json(res, 200, json{{"ok", true}});
    // Closes only the listening socket; this answer is still written before serve() returns.
    stop();
  });
}

IDEServer::IDEServer(const fs::path& root, IDEBackend backend, std::string token)
    : impl_(std::make_unique<Impl>(root, std::move(backend), std::move(token))) {
  if (impl_->token.empty()) throw ValueError("the IDE's access token must not be empty");
  impl_->install_routes();
}

IDEServer::~IDEServer() { stop(); }

int IDEServer::bind(int port) {
  int bound = port == 0 ? impl_->server.bind_to_any_port(kHost)
                        : (impl_->server.bind_to_port(kHost, port) ? port : -1);
  if (bound <= 0)
    throw RuntimeError("the IDE cannot listen on " + std::string(kHost) +
                       (port == 0 ? "" : ":" + std::to_string(port)));
  impl_->port = bound;
  return bound;
}

void IDEServer::serve() {
  impl_->serving = true;
  if (!impl_->stopping && impl_->port > 0) impl_->server.listen_after_bind();
  impl_->serving = false;
}

void IDEServer::stop() { impl_->stop(); }

bool IDEServer::quit_requested() const { return impl_->quit; }
const std::string& IDEServer::token() const { return impl_->token; }
int IDEServer::port() const { return impl_->port; }
const Workspace& IDEServer::workspace() const { return impl_->workspace; }

std::string IDEServer::url() const {
  return "http://" + std::string(kHost) + ":" + std::to_string(impl_->port) +
         "/?token=" + impl_->token;
}

}  // namespace zelmar::platform::ide
