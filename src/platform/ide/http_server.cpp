/*
 * Serves HTTP/1.x over IPv4 with one polling thread and a fixed set of workers. The polling thread
 * accepts connections, collects request heads in a pending list, and either refuses a request
 * itself or queues it with its descriptor; a worker then reserves body budget, reads the rest of
 * the body, runs the handler and answers. A connection carries one request and is then closed. The
 * pending list and client counts are used without a lock by the thread in serve, while the queue
 * and the budget each have a mutex. bind must succeed before serve, which blocks until stop is
 * called or polling fails.
 */
#include "http_server.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <list>
#include <map>
#include <mutex>
#include <thread>

#include "platform/files/text_file.hpp"
#include "shared_types/errors.hpp"

namespace zelmar::platform::ide::http {

namespace {

using Clock = std::chrono::steady_clock;

// After a refusal the client may still be sending its body; closing with unread bytes would
// reset the connection and could destroy the answer before the client reads it. So the rest is
// read and dropped for a moment, up to a bound, and only then is the connection closed.
constexpr std::size_t kLingerBytes = std::size_t{256} * 1024;
// Applies to refusals sent by the polling thread; a worker's answer() lingers for 200 ms, with the
// same byte bound.
constexpr std::chrono::milliseconds kLinger{1000};
constexpr std::chrono::seconds kSendTimeout{30};

std::string lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A '%' without two hex digits after it is kept as it stands instead of failing. "a%20b+c" gives
// "a b c" when plus_is_space is set and "a b+c" when it is not.
std::string percent_decode(std::string_view text, bool plus_is_space) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '%' && i + 2 < text.size()) {
      int hi = hex_value(text[i + 1]), lo = hex_value(text[i + 2]);
      if (hi >= 0 && lo >= 0) {
        out.push_back(static_cast<char>(hi * 16 + lo));
        i += 2;
        continue;
      }
    }
    out.push_back(plus_is_space && c == '+' ? ' ' : c);
  }
  return out;
}

std::string trim(std::string_view text) {
  std::size_t b = 0, e = text.size();
  while (b < e && (text[b] == ' ' || text[b] == '\t')) ++b;
  while (e > b && (text[e - 1] == ' ' || text[e - 1] == '\t')) --e;
  return std::string(text.substr(b, e - b));
}

bool is_token_char(char c) {
  const auto u = static_cast<unsigned char>(c);
  return std::isalnum(u) || std::strchr("!#$%&'*+-.^_`|~", c) != nullptr;
}

// Parses the head (request line and headers, without the blank line). False on a malformed one.
bool parse_head(std::string_view head, Request& req, int& status) {
  // The caller sends `status` as the refusal's code, so 400 holds for each early return below that
  // does not set another.
  status = 400;
  std::size_t eol = head.find("\r\n");
  std::string_view line = head.substr(0, eol);
  std::size_t sp1 = line.find(' ');
  // In "GET /a HTTP/1.1" the spaces are at 3 and 6, giving the target "/a" and the version from 7
  // on. An extra space inside the target ends up in the version, so "GET /a b HTTP/1.1" is refused
  // with 505.
  std::size_t sp2 = sp1 == std::string_view::npos ? sp1 : line.find(' ', sp1 + 1);
  if (sp1 == std::string_view::npos || sp2 == std::string_view::npos) return false;
  req.method = std::string(line.substr(0, sp1));
  req.target = std::string(line.substr(sp1 + 1, sp2 - sp1 - 1));
  std::string_view version = line.substr(sp2 + 1);
  if (req.method.empty() || !std::all_of(req.method.begin(), req.method.end(), is_token_char))
    return false;
  if (version != "HTTP/1.1" && version != "HTTP/1.0") {
    status = 505;
    return false;
  }
  if (req.target.empty() || req.target[0] != '/') return false;
  std::size_t q = req.target.find('?');
  // The target is split at '?' before decoding, so an encoded "%3F" stays part of the path. The
  // query is stored still encoded, because param() must split it at '&' and '=' first.
  req.path = percent_decode(std::string_view(req.target).substr(0, q), false);
  if (q != std::string::npos) req.query = req.target.substr(q + 1);

  // A head with no header lines has no line break at all; starting at its end skips the loop.
  std::size_t at = eol == std::string_view::npos ? head.size() : eol + 2;
  std::optional<std::size_t> length;
  while (at < head.size()) {
    std::size_t end = head.find("\r\n", at);
    if (end == std::string_view::npos) end = head.size();
    std::string_view field = head.substr(at, end - at);
    // The last field has no line break after it, so `at` may pass the end by two; the loop
    // condition handles that.
    at = end + 2;
    std::size_t colon = field.find(':');
    // A folded line (leading blank) or a name with blanks is refused, as RFC 9112 asks.
    if (colon == std::string_view::npos || colon == 0 ||
        !std::all_of(field.begin(), field.begin() + static_cast<std::ptrdiff_t>(colon),
                     is_token_char))
      return false;
    std::string name = lower(field.substr(0, colon));
    std::string value = trim(field.substr(colon + 1));
    if (name == "content-length") {
      // Eighteen digits are at most 999999999999999999, which fits 64 bits, so the conversion
      // below cannot overflow or throw.
      if (value.empty() || value.size() > 18 ||
          !std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
      std::size_t n = std::stoull(value);
      // A repeated header with the same length is accepted; two different lengths would leave the
      // end of the body ambiguous.
      if (length && *length != n) return false;
      length = n;
    }
    if (name == "transfer-encoding") {
      status = 501;  // bodies come with a length; chunked bodies are not taken
      return false;
    }
    req.headers.emplace_back(std::move(name), std::move(value));
  }
  req.content_length = length.value_or(0);
  // Other methods without a length are taken as having an empty body.
  if (req.method == "POST" && !length) {
    status = 411;
    return false;
  }
  return true;
}

// Content-Length is computed from the body, and Connection: close is part of every response.
// Header names and values are written as given, so they must not contain line breaks; a name
// present in both lists is sent twice.
std::string serialize(const Response& res,
                      const std::vector<std::pair<std::string, std::string>>& defaults) {
  std::string out = "HTTP/1.1 ";
  out += std::to_string(res.status);
  out += ' ';
  out += reason_phrase(res.status);
  out += "\r\nContent-Type: ";
  out += res.content_type;
  out += "\r\nContent-Length: ";
  out += std::to_string(res.body.size());
  out += "\r\nConnection: close\r\n";
  auto header = [&out](const std::string& name, const std::string& value) {
    out += name;
    out += ": ";
    out += value;
    out += "\r\n";
  };
  for (const auto& [name, value] : defaults) header(name, value);
  for (const auto& [name, value] : res.headers) header(name, value);
  out += "\r\n";
  out += res.body;
  return out;
}

Response plain(int status, std::string text) {
  Response res;
  res.status = status;
  res.body = std::move(text);
  return res;
}

// Writes all of `data` to a blocking socket (with a send time-out); false when it fails.
bool send_all(int fd, std::string_view data) { return send_fully(fd, data) == 0; }

void set_blocking(int fd, bool blocking) {
  int flags = ::fcntl(fd, F_GETFL);
  ::fcntl(fd, F_SETFL, blocking ? flags & ~O_NONBLOCK : flags | O_NONBLOCK);
}

// Milliseconds until `t`, at most `cap`, at least 0.
int millis_until(Clock::time_point t, int cap) {
  // A time already past gives a negative count, which the clamp turns into 0, since poll would
  // take a negative time-out as waiting forever.
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(t - Clock::now()).count();
  return static_cast<int>(std::clamp<long long>(left, 0, cap));
}

// A connection whose headers are still arriving, or whose refusal is being lingered over.
struct Pending {
  // Set to -1 once a worker has the descriptor, which keeps forget() from closing it.
  int fd = -1;
  std::string peer;
  // The end of the wait for headers at first; after a refusal, the end of the lingering.
  Clock::time_point deadline;
  std::string buffer;
  bool closing = false;  // answered; dropping what still comes
  std::size_t dropped = 0;
};

// An admitted request waiting for a worker: its headers parsed, the body's first bytes in it.
struct Admitted {
  int fd;
  Request request;
};

}  // namespace

std::optional<std::string> Request::header(std::string_view lower_name) const {
  // parse_head stores names in lower case, so the name asked for must be lower case too. The first
  // of several equal names wins.
  for (const auto& [name, value] : headers)
    if (name == lower_name) return value;
  return std::nullopt;
}

std::string Request::param(std::string_view name) const {
  // Names and values are decoded only after the split. With the query "a=1&b=x%20y&b=2", asking
  // for "b" gives "x y", the first match; an absent name and an empty value both give an empty
  // string.
  std::string_view rest = query;
  while (!rest.empty()) {
    std::size_t amp = rest.find('&');
    std::string_view pair = rest.substr(0, amp);
    rest = amp == std::string_view::npos ? std::string_view() : rest.substr(amp + 1);
    std::size_t eq = pair.find('=');
    if (percent_decode(pair.substr(0, eq), true) != name) continue;
    return eq == std::string_view::npos ? std::string() : percent_decode(pair.substr(eq + 1), true);
  }
  return {};
}

const char* reason_phrase(int status) {
  switch (status) {
    case 200:
      return "OK";
    case 400:
      return "Bad Request";
    case 403:
      return "Forbidden";
    case 404:
      return "Not Found";
    case 405:
      return "Method Not Allowed";
    case 408:
      return "Request Timeout";
    case 411:
      return "Length Required";
    case 413:
      return "Content Too Large";
    case 415:
      return "Unsupported Media Type";
    case 422:
      return "Unprocessable Content";
    case 431:
      return "Request Header Fields Too Large";
    case 500:
      return "Internal Server Error";
    case 501:
      return "Not Implemented";
    case 503:
      return "Service Unavailable";
    case 505:
      return "HTTP Version Not Supported";
    default:
      return "Status";
  }
}

struct Server::Impl {
  Impl(Limits l, Gate g, Handler h) : limits(l), gate(std::move(g)), handler(std::move(h)) {}

  Limits limits;
  Gate gate;
  Handler handler;
  AccessLog access_log;
  std::vector<std::pair<std::string, std::string>> default_headers;
  int listen_fd = -1;
  // A pipe whose read end is polled with the sockets; stop() writes to the other end to interrupt
  // the poll.
  int wake[2] = {-1, -1};
  std::atomic<bool> stop_requested{false};

  // The pending connections, oldest first, and how many each client has.
  std::list<Pending> pending;
  std::map<std::string, std::size_t> per_client;

  // Guards `queue` and `workers_stop`.
  std::mutex mu;
  std::condition_variable queue_cv;
  std::deque<Admitted> queue;
  bool workers_stop = false;

  // Guards `budget_in_use`, the sum of the declared body lengths of the requests that workers are
  // handling.
  std::mutex budget_mu;
  std::condition_variable budget_cv;
  std::size_t budget_in_use = 0;

  void log(const Request& req, const Response& res) {
    // Runs on the polling thread for refusals and on workers for answers, possibly at the same
    // time, so the callback must cope with concurrent calls.
    if (access_log) access_log(req, res);
  }

  void forget(std::list<Pending>::iterator it) {
    if (it->fd >= 0) ::close(it->fd);
    // A closing connection was already taken off its client's count by refuse(), so subtracting
    // again here would make the count too low.
    if (!it->closing) {
      auto c = per_client.find(it->peer);
      if (c != per_client.end() && --c->second == 0) per_client.erase(c);
    }
    pending.erase(it);
  }

  // Answers from the reading thread (a refusal): best effort, then linger.
  void refuse(std::list<Pending>::iterator it, const Request& req, const Response& res) {
    log(req, res);
    // A single non-blocking send, so a slow client cannot hold up the thread that serves all
    // pending connections; what the socket buffer does not take is lost.
    const std::string text = serialize(res, default_headers);
    ::send(it->fd, text.data(), text.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    ::shutdown(it->fd, SHUT_WR);
    // From here on the connection no longer counts against its client, though it still occupies a
    // place in the pending list.
    auto c = per_client.find(it->peer);
    if (c != per_client.end() && --c->second == 0) per_client.erase(c);
    it->closing = true;
    it->buffer.clear();
    it->buffer.shrink_to_fit();
    it->deadline = Clock::now() + kLinger;
  }

  void accept_all() {
    // The listening socket is non-blocking, so the loop takes every waiting connection and ends
    // when accept4 has no more to give.
    for (;;) {
      sockaddr_in addr{};
      socklen_t len = sizeof addr;
      int fd = ::accept4(listen_fd, reinterpret_cast<sockaddr*>(&addr), &len,
                         SOCK_NONBLOCK | SOCK_CLOEXEC);
      if (fd < 0) {
        if (errno == EINTR) continue;
        return;  // EAGAIN, or out of descriptors until some close
      }
      char text[INET_ADDRSTRLEN] = "";
      ::inet_ntop(AF_INET, &addr.sin_addr, text, sizeof text);
      std::string peer = text;
      // Make room: the client's oldest connection still sending headers, else anyone's.
      if (per_client[peer] >= limits.max_pending_per_client) {
        // New entries are appended, so the first match is the client's oldest. Closing ones are
        // skipped because they no longer count towards this limit.
        for (auto it = pending.begin(); it != pending.end(); ++it) {
          if (!it->closing && it->peer == peer) {
            forget(it);
            break;
          }
        }
      }
      // The front entry may belong to any client and may be one that is lingering; it is closed
      // without an answer.
      if (pending.size() >= limits.max_pending) forget(pending.begin());
      Pending p;
      p.fd = fd;
      p.peer = peer;
      p.deadline = Clock::now() + limits.header_deadline;
      pending.push_back(std::move(p));
      // Looked up afresh, because forget() may have erased this client's entry when its count
      // reached zero.
      ++per_client[peer];
    }
  }

  // Reads what the connection has; true when it is finished with (answered, admitted, gone).
  void read_pending(std::list<Pending>::iterator it) {
    char buf[16384];
    // Drains the non-blocking socket until it has nothing more. After a refusal the loop goes on
    // in the closing branch, so bytes already received are dropped right away.
    for (;;) {
      ssize_t got = ::recv(it->fd, buf, sizeof buf, 0);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
      if (got <= 0) {
        forget(it);
        return;
      }
      if (it->closing) {
        it->dropped += static_cast<std::size_t>(got);
        if (it->dropped > kLingerBytes) {
          forget(it);
          return;
        }
        continue;
      }
      it->buffer.append(buf, static_cast<std::size_t>(got));
      std::size_t end = it->buffer.find("\r\n\r\n");
      if (end == std::string::npos) {
        if (it->buffer.size() > limits.max_header_bytes) {
          refuse(it, Request{}, plain(431, "Request headers too large.\n"));
        }
        continue;
      }
      // The blank line may arrive in the same read that passes the limit, so the head's length is
      // checked here as well.
      if (end > limits.max_header_bytes) {
        refuse(it, Request{}, plain(431, "Request headers too large.\n"));
        continue;
      }
      // take_head may erase the entry, so `it` must not be used after this call.
      take_head(it, end);
      return;
    }
  }

  void take_head(std::list<Pending>::iterator it, std::size_t end) {
    Request req;
    req.peer = it->peer;
    int status = 400;
    if (!parse_head(std::string_view(it->buffer).substr(0, end), req, status)) {
      refuse(it, req, plain(status, std::string(reason_phrase(status)) + ".\n"));
      return;
    }
    // The gate sees only the parsed head, before the size check and before a worker is involved.
    // It runs on the polling thread, so a slow gate delays every pending connection.
    if (std::optional<Response> refusal = gate(req)) {
      refuse(it, req, *refusal);
      return;
    }
    if (req.content_length > limits.max_body_bytes) {
      refuse(it, req,
             plain(413, "The request body is larger than " + std::to_string(limits.max_body_bytes) +
                            " bytes.\n"));
      return;
    }
    // Skips the four bytes of the blank line and takes no more than the declared length. With a
    // length of 10 and 4 body bytes already here, read_body later fetches the other 6.
    req.body = it->buffer.substr(end + 4, req.content_length);
    {
      std::lock_guard<std::mutex> lock(mu);
      // Checked before `req` is moved into the queue, because the refusal still needs it for the
      // log.
      if (queue.size() >= limits.max_queued) {
        refuse(it, req, plain(503, "The IDE is busy; try again.\n"));
        return;
      }
      queue.push_back({it->fd, std::move(req)});
    }
    // Since the push a worker may already be using the descriptor, or have closed it, so the code
    // below only drops its number and the list entry.
    queue_cv.notify_one();
    it->fd = -1;  // the worker owns it now
    forget(it);
  }

  void expire() {
    const Clock::time_point now = Clock::now();
    for (auto it = pending.begin(); it != pending.end();) {
      // Saved first, since forget() erases the entry. A refused entry stays in the list with a new
      // deadline and is removed in a later round.
      auto next = std::next(it);
      if (now >= it->deadline) {
        if (it->closing)
          forget(it);
        else
          refuse(it, Request{}, plain(408, "The request headers took too long.\n"));
      }
      it = next;
    }
  }

  bool acquire_budget(std::size_t n) {
    std::unique_lock<std::mutex> lock(budget_mu);
    const bool ok = budget_cv.wait_for(lock, std::chrono::seconds(30), [&] {
      // Limits the body bytes held by all workers together. With a budget of 100 and 60 in use, a
      // request of 50 waits until at most 50 are in use; one of 150 waits until nothing is in use
      // and then runs alone.
      return stop_requested.load() || budget_in_use == 0 ||
             budget_in_use + n <= limits.body_budget_bytes;
    });
    if (!ok || stop_requested.load()) return false;
    budget_in_use += n;
    return true;
  }

  void release_budget(std::size_t n) {
    {
      std::lock_guard<std::mutex> lock(budget_mu);
      budget_in_use -= n;
    }
    // Waiters need different amounts, so one release may let several of them through, or only one
    // that a single notification might miss.
    budget_cv.notify_all();
  }

  // Reads the rest of the body within the deadline; false when it does not arrive.
  bool read_body(int fd, Request& req) {
    const Clock::time_point deadline = Clock::now() + limits.body_deadline;
    const std::size_t want = req.content_length;
    req.body.reserve(want);
    char buf[65536];
    while (req.body.size() < want) {
      if (stop_requested.load()) return false;
      pollfd p{fd, POLLIN, 0};
      // Waits at most 200 ms at a time, so that a stop request is noticed while the client is
      // silent.
      int ready = ::poll(&p, 1, millis_until(deadline, 200));
      if (ready < 0 && errno == EINTR) continue;
      if (ready < 0) return false;
      if (ready == 0) {
        if (Clock::now() >= deadline) return false;
        continue;
      }
      // Never asks for more than the missing part, so the body cannot grow past its declared
      // length.
      ssize_t got = ::recv(fd, buf, std::min(sizeof buf, want - req.body.size()), 0);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) return false;
      req.body.append(buf, static_cast<std::size_t>(got));
    }
    return true;
  }

  // Closes the descriptor at the end, so this must be the last use of the connection.
  void answer(int fd, const Request& req, const Response& res) {
    log(req, res);
    send_all(fd, serialize(res, default_headers));
    ::shutdown(fd, SHUT_WR);
    // Whatever the client still sends is dropped for a moment before the connection closes.
    set_blocking(fd, false);
    const Clock::time_point until = Clock::now() + std::chrono::milliseconds(200);
    char buf[4096];
    for (std::size_t dropped = 0; dropped < kLingerBytes;) {
      pollfd p{fd, POLLIN, 0};
      if (::poll(&p, 1, millis_until(until, 200)) <= 0) break;
      ssize_t got = ::recv(fd, buf, sizeof buf, 0);
      if (got <= 0) break;
      dropped += static_cast<std::size_t>(got);
    }
    ::close(fd);
  }

  void work(Admitted job) {
    const int fd = job.fd;
    Request& req = job.request;
    // Accepted sockets are non-blocking; sending a whole response needs a blocking one, and the
    // send time-out keeps a client that stops reading from holding the worker forever.
    set_blocking(fd, true);
    timeval send_timeout{static_cast<time_t>(kSendTimeout.count()), 0};
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &send_timeout, sizeof send_timeout);
    if (!acquire_budget(req.content_length)) {
      answer(fd, req, plain(503, "The IDE is busy; try again.\n"));
      return;
    }
    // Gives the budget back on each way out below, after the answer has been sent. It is created
    // only once the budget was acquired, so a refused request releases nothing.
    struct Release {
      Impl& impl;
      std::size_t n;
      ~Release() { impl.release_budget(n); }
    } release{*this, req.content_length};
    if (!read_body(fd, req)) {
      answer(fd, req, plain(408, "The request body did not arrive in time.\n"));
      return;
    }
    // Polls with a zero time-out, so the handler can ask at any point without blocking whether the
    // client has closed or broken the connection.
    req.client_gone = [fd] {
      pollfd p{fd, POLLRDHUP, 0};
      return ::poll(&p, 1, 0) > 0 && (p.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0;
    };
    Response res;
    try {
      handler(req, res);
    } catch (...) {
      // Replaces the whole response, so nothing the handler had filled in before throwing is sent.
      res = plain(500, "Internal error.\n");
    }
    // answer() closes the descriptor, whose number the system may then give to another connection,
    // so the callback must stop polling it.
    req.client_gone = [] { return true; };
    answer(fd, req, res);
  }

  void worker_loop() {
    for (;;) {
      std::optional<Admitted> job;
      {
        std::unique_lock<std::mutex> lock(mu);
        queue_cv.wait(lock, [&] { return workers_stop || !queue.empty(); });
        // Stopping takes precedence over waiting jobs; serve() takes those out of the queue and
        // closes them itself.
        if (workers_stop) return;
        job = std::move(queue.front());
        queue.pop_front();
      }
      // Runs outside the lock, so other workers can take jobs and the polling thread can queue
      // more.
      work(std::move(*job));
    }
  }

  void loop() {
    std::vector<pollfd> fds;
    std::vector<std::list<Pending>::iterator> owners;
    while (!stop_requested.load()) {
      fds.clear();
      owners.clear();
      // Entry 0 is the wake pipe, entry 1 the listening socket, and entry i + 2 belongs to
      // owners[i]. List iterators stay valid when other entries are erased, so handling one
      // connection does not upset the rest.
      fds.push_back({wake[0], POLLIN, 0});
      fds.push_back({listen_fd, POLLIN, 0});
      Clock::time_point next = Clock::now() + std::chrono::seconds(1);
      for (auto it = pending.begin(); it != pending.end(); ++it) {
        fds.push_back({it->fd, POLLIN, 0});
        owners.push_back(it);
        next = std::min(next, it->deadline);
      }
      // The remaining time is rounded down to whole milliseconds; the extra one keeps the loop
      // from waking just before a deadline and spinning until it passes.
      int ready = ::poll(fds.data(), fds.size(), millis_until(next, 1000) + 1);
      if (ready < 0 && errno != EINTR) break;
      if (stop_requested.load()) break;
      if (ready > 0) {
        if (fds[0].revents != 0) {
          char drain[64];
          while (::read(wake[0], drain, sizeof drain) > 0) {
          }
        }
        // Reading first: a connection that makes room for a new one must not be used after.
        for (std::size_t i = 0; i < owners.size(); ++i)
          if (fds[i + 2].revents != 0) read_pending(owners[i]);
        if (fds[1].revents != 0) accept_all();
      }
      // Runs after time-outs as well as after events, so silent connections are ended too.
      expire();
    }
  }
};

Server::Server(Limits limits, Gate gate, Handler handler)
    : impl_(std::make_unique<Impl>(limits, std::move(gate), std::move(handler))) {
  // Both ends are non-blocking: the loop can empty the pipe without getting stuck, and stop() does
  // not wait when it is full.
  if (::pipe2(impl_->wake, O_CLOEXEC | O_NONBLOCK) != 0)
    throw RuntimeError(std::string("the IDE cannot create a pipe: ") + std::strerror(errno));
}

// Must not run while serve() is still active in another thread, since it closes descriptors which
// that thread polls.
Server::~Server() {
  for (auto it = impl_->pending.begin(); it != impl_->pending.end();) {
    auto next = std::next(it);
    impl_->forget(it);
    it = next;
  }
  if (impl_->listen_fd >= 0) ::close(impl_->listen_fd);
  ::close(impl_->wake[0]);
  ::close(impl_->wake[1]);
}

void Server::set_default_headers(std::vector<std::pair<std::string, std::string>> headers) {
  // Read without a lock while serving, so it must be set before serve() starts; the same holds for
  // the access log.
  impl_->default_headers = std::move(headers);
}

void Server::set_access_log(AccessLog log) { impl_->access_log = std::move(log); }

int Server::bind(const std::string& host, int port) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) throw RuntimeError(std::string("socket: ") + std::strerror(errno));
  // SO_REUSEADDR only: SO_REUSEPORT would let a second server share a busy port.
  int yes = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<std::uint16_t>(port));
  if (::inet_pton(AF_INET, host.c_str(), &addr.sin_addr) != 1 ||
      ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, 128) != 0) {
    ::close(fd);
    return -1;
  }
  // Asks for the port really bound: with port 0 the system chooses one, and the caller learns it
  // from the return value.
  socklen_t len = sizeof addr;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  if (impl_->listen_fd >= 0) ::close(impl_->listen_fd);
  impl_->listen_fd = fd;
  return ntohs(addr.sin_port);
}

void Server::serve() {
  Impl& s = *impl_;
  // The stop flag is never cleared, so a server that has been stopped cannot serve again.
  if (s.listen_fd < 0 || s.stop_requested.load()) return;
  {
    std::lock_guard<std::mutex> lock(s.mu);
    s.workers_stop = false;
  }
  std::vector<std::thread> workers;
  // A limit of zero workers still starts one, since otherwise admitted requests would never be
  // answered.
  for (std::size_t i = 0; i < std::max<std::size_t>(1, s.limits.workers); ++i)
    workers.emplace_back([&s] { s.worker_loop(); });
  s.loop();
  // No new connections; what is still sending headers is dropped.
  ::close(s.listen_fd);
  s.listen_fd = -1;
  for (auto it = s.pending.begin(); it != s.pending.end();) {
    auto next = std::next(it);
    s.forget(it);
    it = next;
  }
  std::deque<Admitted> dropped;
  {
    std::lock_guard<std::mutex> lock(s.mu);
    // Set under the same lock that takes the waiting jobs, so no worker can pick up a job that is
    // about to be closed.
    s.workers_stop = true;
    dropped.swap(s.queue);
  }
  s.queue_cv.notify_all();
  s.budget_cv.notify_all();
  for (Admitted& job : dropped) ::close(job.fd);
  // A request that a worker has already begun runs to its end, so serve() returns only after the
  // handlers have returned.
  for (std::thread& t : workers) t.join();
}

void Server::stop() {
  // The flag comes before the wake-up byte; in the other order the loop could wake, find it unset,
  // empty the pipe and go back to waiting.
  impl_->stop_requested.store(true);
  const char byte = 1;
  [[maybe_unused]] ssize_t put = ::write(impl_->wake[1], &byte, 1);
  impl_->budget_cv.notify_all();
}

bool Server::stopping() const { return impl_->stop_requested.load(); }

}  // namespace zelmar::platform::ide::http
