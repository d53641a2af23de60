#include "ide_server.hpp"

#include <stdlib.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdio>
#include <map>
#include <nlohmann/json.hpp>

#include "page_assets.hpp"
#include "platform/solve_runner/child_process.hpp"
#include "shared_types/errors.hpp"
#include "shared_types/json.hpp"
#include "shared_types/logger.hpp"

namespace zelmar::platform::ide {
namespace fs = std::filesystem;
using nlohmann::json;

namespace {

constexpr const char* kJsonType = "application/json; charset=utf-8";
constexpr const char* kHost = "127.0.0.1";
constexpr const char* kTokenPlaceholder = "{{TOKEN}}";
// Results as the page reads them: a browser's JSON.parse takes neither tuple keys nor inf.
constexpr ToJsonOptions kPageJson{true, true};

logging::Logger& logger() { return logging::Logger::get("zelmar.ide"); }

const std::string& lower_token_header() {
  static const std::string name = [] {
    std::string n = TOKEN_HEADER;
    for (char& c : n) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return n;
  }();
  return name;
}

// A request the page got wrong (bad JSON, unknown solver): answered 400 with the message.
class BadRequest : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

json error_body(const std::string& type, const std::string& message) {
  return json{{"error", json{{"type", type}, {"message", message}}}};
}

void send_json(http::Response& res, int status, const json& body) {
  res.status = status;
  // Texts from a failed script may hold bytes that are not UTF-8; they must not break the answer.
  res.body = body.dump(-1, ' ', false, json::error_handler_t::replace);
  res.content_type = kJsonType;
}

http::Response forbidden(const std::string& text) {
  http::Response res;
  res.status = 403;
  res.body = "Forbidden: " + text + "\n";
  return res;
}

// The error of a model or data fault, with the place the page highlights. A SemanticError does
// not say which file it is about; the data parser's messages begin with "Data error". An error a
// back end raised while lowering a node of the model carries the node's place in the model.
json semantic_error_body(const SemanticError& e) {
  json body = error_body(e.type_name(), e.what());
  json& err = body["error"];
  if (e.source_pos()) {
    err["line"] = e.source_pos()->line;
    err["column"] = e.source_pos()->column;
    err["source"] = "model";
    return body;
  }
  if (e.lineno()) err["line"] = *e.lineno();
  if (e.column()) err["column"] = *e.column();
  const std::string message = e.what();
  err["source"] = message.rfind("Data error", 0) == 0 ? "data" : "model";
  return body;
}

// Any other error of the compilation; one raised while lowering a node of the model is marked
// at the node's place, as a model fault is.
json error_with_place(const PyError& e) {
  json body = error_body(e.type_name(), e.what());
  if (!e.source_pos()) return body;
  json& err = body["error"];
  err["line"] = e.source_pos()->line;
  err["column"] = e.source_pos()->column;
  err["source"] = "model";
  return body;
}

// The body as a JSON object; the body's own text is released, so that a large request is held
// once, not twice.
json parse_object(http::Request& req) {
  json body = json::parse(req.body, nullptr, false);
  std::string().swap(req.body);
  if (body.is_discarded() || !body.is_object())
    throw BadRequest("The request body must be a JSON object.");
  return body;
}

// The text member `key`, moved out of `body`.
std::string required_text(json& body, const char* key) {
  auto it = body.find(key);
  if (it == body.end() || !it->is_string())
    throw BadRequest(std::string("The request needs the text \"") + key + "\".");
  return std::move(it->get_ref<std::string&>());
}

// What Solve and Export take from the page: the editors' texts and the solver.
struct ModelRequest {
  std::string model;
  std::optional<std::string> data;  // none: the data editor is empty
  std::string backend_key;
};

ModelRequest parse_model_request(http::Request& req) {
  json body = parse_object(req);
  ModelRequest out;
  out.model = required_text(body, "model");
  if (auto it = body.find("data"); it != body.end() && !it->is_null()) {
    if (!it->is_string()) throw BadRequest("\"data\" must be a text or null.");
    std::string data = std::move(it->get_ref<std::string&>());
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
    std::error_code ec;
    janitor_.watch(fs::absolute(path_, ec).string());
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
  // Removes the folder (which holds the user's model) should the IDE be killed.
  ::zelmar::platform::detail::FolderJanitor janitor_;
  fs::path path_;
};

// Runs `work`, turning its failures into the JSON error answers the page shows.
template <class Work>
void answer(http::Response& res, Work&& work) {
  try {
    work();
  } catch (const BadRequest& e) {
    send_json(res, 400, error_body("BadRequest", e.what()));
  } catch (const WorkspaceError& e) {
    send_json(res, e.status(), error_body("FileError", e.what()));
  } catch (const SemanticError& e) {
    send_json(res, 422, semantic_error_body(e));
  } catch (const PyError& e) {
    // A solve ended because the IDE stops (or the page went away, when no one reads this).
    if (e.type_name() == "SolveStopped")
      send_json(res, 503,
                error_body(e.type_name(), "The solve was cancelled: the IDE is stopping."));
    else
      send_json(res, 422, error_with_place(e));
  } catch (const std::exception& e) {
    logger().error(std::string("request failed: ") + e.what());
    send_json(res, 500, error_body("Error", e.what()));
  }
}

}  // namespace

struct IDEServer::Impl {
  Impl(const fs::path& root, IDEBackend b, std::string t, IDEServerSettings settings)
      : workspace(root),
        backend(std::move(b)),
        token(std::move(t)),
        solve_time_limit(settings.solve_time_limit_seconds),
        server(
            settings.limits, [this](const http::Request& req) { return gate(req); },
            [this](http::Request& req, http::Response& res) { route(req, res); }) {}

  using Route = std::function<void(http::Request&, http::Response&)>;
  void install_routes();
  std::optional<http::Response> gate(const http::Request& req) const;
  void route(http::Request& req, http::Response& res);
  std::string page_html() const;
  bool host_is_ours(const std::string& host) const;
  bool origin_is_ours(const std::string& origin) const;

  Workspace workspace;
  IDEBackend backend;
  std::string token;
  double solve_time_limit;
  http::Server server;
  std::map<std::pair<std::string, std::string>, Route> routes;
  int port = -1;
  std::atomic<bool> quit{false};
};

bool IDEServer::Impl::host_is_ours(const std::string& host) const {
  const std::string suffix = ":" + std::to_string(port);
  if (host.size() <= suffix.size() ||
      host.compare(host.size() - suffix.size(), suffix.size(), suffix) != 0)
    return false;
  std::string name = host.substr(0, host.size() - suffix.size());
  for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return name == kHost || name == "localhost";
}

bool IDEServer::Impl::origin_is_ours(const std::string& origin) const {
  const std::string scheme = "http://";
  return origin.rfind(scheme, 0) == 0 && host_is_ours(origin.substr(scheme.size()));
}

std::optional<http::Response> IDEServer::Impl::gate(const http::Request& req) const {
  const std::optional<std::string> host = req.header("host");
  if (!host || !host_is_ours(*host))
    return forbidden("this server answers only to the address that `zelmar ide` printed.");
  const bool reading = req.method == "GET";
  if (!reading) {
    // A browser names the page a request comes from; none but our own page may change anything.
    if (std::optional<std::string> origin = req.header("origin");
        origin && !origin_is_ours(*origin))
      return forbidden("requests from other sites are refused.");
  }
  const std::optional<std::string> header = req.header(lower_token_header());
  const std::string given = header ? *header : reading ? req.param("token") : std::string();
  if (tokens_equal(given, token)) return std::nullopt;
  return forbidden("open the address that `zelmar ide` printed (it holds the access token).");
}

void IDEServer::Impl::route(http::Request& req, http::Response& res) {
  auto it = routes.find({req.method, req.path});
  if (it == routes.end()) {
    res.status = 404;
    res.body = "Not Found\n";
    return;
  }
  it->second(req, res);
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

  // Only the path is logged: the query holds the token.
  server.set_access_log([](const http::Request& req, const http::Response& res) {
    logging::Logger& log = logger();
    if (log.is_enabled_for(logging::DEBUG))
      log.debug(req.method + " " + req.path + " " + std::to_string(res.status));
  });

  auto get = [this](std::string path, Route r) { routes[{"GET", std::move(path)}] = std::move(r); };
  auto post = [this](std::string path, Route r) {
    routes[{"POST", std::move(path)}] = std::move(r);
  };

  get("/", [this](http::Request&, http::Response& res) {
    res.body = page_html();
    res.content_type = "text/html; charset=utf-8";
  });
  for (const PageAsset& a : page_assets()) {
    if (a.path == "/index.html") continue;
    get(std::string(a.path), [a](http::Request&, http::Response& res) {
      res.body = std::string(a.body);
      res.content_type = std::string(a.content_type);
    });
  }

  get("/api/files", [this](http::Request&, http::Response& res) {
    answer(res, [&] {
      send_json(res, 200,
                json{{"root", workspace.root().string()}, {"files", workspace.list_files()}});
    });
  });

  get("/api/file", [this](http::Request& req, http::Response& res) {
    answer(res, [&] {
      const std::string rel = req.param("path");
      send_json(res, 200, json{{"path", rel}, {"text", workspace.read_text(rel)}});
    });
  });

  post("/api/file", [this](http::Request& req, http::Response& res) {
    answer(res, [&] {
      json body = parse_object(req);
      const std::string rel = required_text(body, "path");
      workspace.write_text(rel, required_text(body, "text"));
      send_json(res, 200, json{{"path", rel}, {"saved", true}});
    });
  });

  post("/api/solve", [this](http::Request& req, http::Response& res) {
    answer(res, [&] {
      ModelRequest mr = parse_model_request(req);
      PrivateTempDir dir;
      const std::string model_path = dir.write("model.mod", mr.model);
      std::optional<std::string> data_path;
      if (mr.data) data_path = dir.write("data.dat", *mr.data);
      mr = ModelRequest{{}, std::nullopt, mr.backend_key};
      logger().debug("solving with back end " + mr.backend_key);
      SolveControl control;
      if (solve_time_limit > 0) control.timeout_seconds = solve_time_limit;
      // The answer is wanted as long as the page waits for it and the IDE runs.
      control.cancelled = [this, &req] { return server.stopping() || req.client_gone(); };
      const Value result = backend.solve(model_path, data_path, mr.backend_key, control);
      send_json(res, 200, json{{"result", to_json(result, kPageJson)}});
    });
  });

  post("/api/export", [this](http::Request& req, http::Response& res) {
    answer(res, [&] {
      const ModelRequest mr = parse_model_request(req);
      send_json(res, 200, json{{"code", backend.export_script(mr.model, mr.data, mr.backend_key)}});
    });
  });

  post("/api/quit", [this](http::Request&, http::Response& res) {
    quit = true;
    send_json(res, 200, json{{"ok", true}});
    // The answer is still written before serve() returns.
    server.stop();
  });
}

http::Limits IDEServerSettings::default_limits() {
  http::Limits limits;
  // A save holds a file of the largest size the workspace takes, escaped as JSON text.
  limits.max_body_bytes = 2 * MAX_FILE_BYTES + 4096;
  return limits;
}

IDEServer::IDEServer(const fs::path& root, IDEBackend backend, std::string token,
                     IDEServerSettings settings)
    : impl_(std::make_unique<Impl>(root, std::move(backend), std::move(token), settings)) {
  if (impl_->token.empty()) throw ValueError("the IDE's access token must not be empty");
  impl_->install_routes();
}

IDEServer::~IDEServer() { stop(); }

int IDEServer::bind(int port) {
  int bound = impl_->server.bind(kHost, port);
  if (bound <= 0)
    throw RuntimeError("the IDE cannot listen on " + std::string(kHost) +
                       (port == 0 ? "" : ":" + std::to_string(port)));
  impl_->port = bound;
  return bound;
}

void IDEServer::serve() {
  if (impl_->port > 0) impl_->server.serve();
}

void IDEServer::stop() { impl_->server.stop(); }

bool IDEServer::quit_requested() const { return impl_->quit; }
int IDEServer::port() const { return impl_->port; }
const Workspace& IDEServer::workspace() const { return impl_->workspace; }

std::string IDEServer::url() const {
  return "http://" + std::string(kHost) + ":" + std::to_string(impl_->port) +
         "/?token=" + impl_->token;
}

}  // namespace zelmar::platform::ide
