// A small HTTP/1.1 server for the IDE, built so that other local programs cannot lock its one
// user out or make it use unbounded memory:
//
// - One thread reads the request line and headers of every new connection, without blocking on
//   any of them. The headers must be complete within a total deadline; a client that trickles
//   them is dropped, however steadily it sends.
// - Connections still sending their headers are capped per client address and in all; when a
//   cap is reached the oldest such connection makes room, so a flood of idle connections cannot
//   keep a new request out.
// - The gate decides about a request from its headers alone (the access token, Host, Origin):
//   a refused request is answered before a byte of its body is read.
// - Only admitted requests reach the worker threads. Their bodies are capped in size, must
//   arrive within a deadline, and all bodies held at once share a memory budget.
// - Every answer closes its connection (no keep-alive), so a connection is never held idle.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zelmar::platform::ide::http {

struct Limits {
  // From accepting a connection to the end of its headers.
  std::chrono::milliseconds header_deadline{10000};
  // From the end of the headers to the end of the body.
  std::chrono::milliseconds body_deadline{120000};
  std::size_t max_header_bytes = std::size_t{16} * 1024;
  std::size_t max_body_bytes = 16u << 20;
  // Bodies held by all requests at once; a request waits for room (or is answered 503).
  std::size_t body_budget_bytes = 256u << 20;
  std::size_t max_pending_per_client = 16;
  std::size_t max_pending = 256;
  std::size_t workers = 8;
  // Admitted requests waiting for a worker; beyond this they are answered 503.
  std::size_t max_queued = 64;
};

struct Request {
  std::string method;
  // The request target as sent, its path (percent-decoded) and its query (as sent).
  std::string target;
  std::string path;
  std::string query;
  // In order; names in lower case.
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  // The client's address.
  std::string peer;
  // Whether the client has closed its connection, so that no one waits for the answer any more.
  // Always false in the gate.
  std::function<bool()> client_gone = [] { return false; };

  // The header's value; none when absent. `lower_name` in lower case.
  std::optional<std::string> header(std::string_view lower_name) const;
  // The decoded query parameter ("+" as a blank); empty when absent.
  std::string param(std::string_view name) const;
  // Content-Length (0 without one).
  std::size_t content_length = 0;
};

struct Response {
  int status = 200;
  std::string content_type = "text/plain; charset=utf-8";
  std::string body;
  std::vector<std::pair<std::string, std::string>> headers;
};

// Looks at a request whose headers are in and whose body is not: a response refuses it, none
// admits it.
using Gate = std::function<std::optional<Response>(const Request&)>;
// Answers an admitted request whose body has been read. An exception becomes a bare 500.
using Handler = std::function<void(Request&, Response&)>;
// Told of every answer, refused or not.
using AccessLog = std::function<void(const Request&, const Response&)>;

class Server {
 public:
  Server(Limits limits, Gate gate, Handler handler);
  ~Server();
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  // Sent with every answer.
  void set_default_headers(std::vector<std::pair<std::string, std::string>> headers);
  void set_access_log(AccessLog log);

  // Listens on `host` (an IPv4 address) at `port` (0: a free one); returns the port. Throws
  // RuntimeError when it cannot.
  int bind(const std::string& host, int port);
  // Answers requests until stop(); blocks. Returns at once when stop() came first. Requests in
  // progress are finished (their handlers see stopping() and should end quickly); requests
  // still waiting for a worker are dropped.
  void serve();
  // From any thread, a signal handler excepted.
  void stop();
  bool stopping() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// The text of a status code ("Not Found").
const char* reason_phrase(int status);

}  // namespace zelmar::platform::ide::http
