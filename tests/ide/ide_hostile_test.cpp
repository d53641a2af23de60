// The IDE's server under clients that misbehave, over real sockets: slow and crowding clients,
// huge bodies without a token, foreign hosts and origins, the token where it does not belong,
// many large bodies at once; and solves that outlive their client or the server.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <future>

#include "ide_test_support.hpp"
#include "shared_types/errors.hpp"

namespace zelmar::platform::ide::testing {
namespace {

using nlohmann::json;
using Clock = std::chrono::steady_clock;

// A client connection spoken to byte by byte.
class RawClient {
 public:
  explicit RawClient(int port) {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<std::uint16_t>(port));
    ::inet_pton(AF_INET, "127.0.0.1", &addr.sin_addr);
    connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  }
  ~RawClient() { close(); }
  RawClient(const RawClient&) = delete;
  RawClient& operator=(const RawClient&) = delete;

  bool connected() const { return connected_; }
  // False once the server has closed the connection.
  bool send(const std::string& text) {
    return ::send(fd_, text.data(), text.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(text.size());
  }
  // Everything the server sends until it closes, or until `seconds` pass.
  std::string read_all(double seconds) {
    std::string out;
    const auto until = Clock::now() + std::chrono::duration<double>(seconds);
    while (Clock::now() < until) {
      pollfd p{fd_, POLLIN, 0};
      int ms = static_cast<int>(
          std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count());
      if (::poll(&p, 1, std::max(ms, 1)) <= 0) break;
      char buf[4096];
      ssize_t got = ::recv(fd_, buf, sizeof buf, 0);
      if (got <= 0) {
        closed_by_server_ = true;
        break;
      }
      out.append(buf, static_cast<std::size_t>(got));
    }
    return out;
  }
  bool closed_by_server() const { return closed_by_server_; }
  void close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_ = -1;
  bool connected_ = false;
  bool closed_by_server_ = false;
};

int status_of(const std::string& response) {
  if (response.rfind("HTTP/1.1 ", 0) != 0 || response.size() < 12) return 0;
  return std::stoi(response.substr(9, 3));
}

std::string body_of(const std::string& response) {
  std::size_t at = response.find("\r\n\r\n");
  return at == std::string::npos ? "" : response.substr(at + 4);
}

class IdeHostile : public ::testing::Test {
 protected:
  void start(IDEServerSettings settings = {}) {
    root_ = scratch_.fs_path() / "work";
    fs::create_directories(root_);
    server_ =
        std::make_unique<RunningServer>(root_, fake_.backend(), generate_access_token(), settings);
  }
  std::string host() const { return "127.0.0.1:" + std::to_string(server_->port()); }
  // One request over a fresh connection; the whole response.
  std::string exchange(const std::string& request, double seconds = 10) {
    RawClient c(server_->port());
    EXPECT_TRUE(c.connected());
    c.send(request);
    return c.read_all(seconds);
  }
  std::string post_request(const std::string& target, const std::string& body,
                           const std::string& extra_headers, const std::string& host_value) {
    return "POST " + target + " HTTP/1.1\r\nHost: " + host_value + "\r\n" + extra_headers +
           "Content-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\n\r\n" + body;
  }
  std::string token_header() const {
    return std::string(TOKEN_HEADER) + ": " + server_->token() + "\r\n";
  }

  ScratchDir scratch_;
  fs::path root_;
  FakeBackend fake_;
  std::unique_ptr<RunningServer> server_;
};

TEST_F(IdeHostile, SlowCrowdingClientsDoNotLockOutTheUser) {
  IDEServerSettings settings;
  // A user locked out by the slow clients would wait until their deadline shuts them out: more
  // than 1.5 s for each of the user's requests below, against milliseconds when served at once.
  settings.limits.header_deadline = std::chrono::milliseconds(3000);
  settings.limits.max_pending_per_client = 8;
  start(settings);
  // Thirty clients, each sending one more header line every 300 ms and never finishing.
  std::vector<std::unique_ptr<RawClient>> slow;
  for (int i = 0; i < 30; ++i) {
    slow.push_back(std::make_unique<RawClient>(server_->port()));
    slow.back()->send("GET /api/files HTTP/1.1\r\nHost: " + host() + "\r\n");
  }
  std::atomic<bool> done{false};
  std::thread trickle([&] {
    while (!done) {
      for (auto& c : slow) c->send("X-Slow: 1\r\n");
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
  });
  // Meanwhile the user's requests are answered at once, again and again.
  for (int i = 0; i < 10; ++i) {
    const auto start_time = Clock::now();
    auto r = server_->client().Get("/api/files", server_->auth());
    ASSERT_TRUE(r) << "request " << i;
    EXPECT_EQ(r->status, 200);
    EXPECT_LT(Clock::now() - start_time, std::chrono::milliseconds(1500));
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
  }
  // At the deadline, every slow client is shut out, however steadily it sends (the wait for it
  // to close bounds a hang).
  for (auto& c : slow) {
    c->read_all(60);
    EXPECT_TRUE(c->closed_by_server());
  }
  done = true;
  trickle.join();
  EXPECT_TRUE(fake_.solves().empty());
}

TEST_F(IdeHostile, ARequestWithoutTheTokenIsRefusedBeforeItsBody) {
  start();
  // A gigabyte announced, a few bytes sent: the answer comes at once, without the rest.
  const auto start_time = Clock::now();
  RawClient c(server_->port());
  c.send("POST /api/file HTTP/1.1\r\nHost: " + host() +
         "\r\nContent-Type: application/json\r\nContent-Length: 1073741824\r\n\r\n{\"path\":");
  // Waiting for the body would take until its deadline, two minutes.
  const std::string response = c.read_all(60);
  EXPECT_EQ(status_of(response), 403) << response;
  EXPECT_TRUE(c.closed_by_server());
  EXPECT_LT(Clock::now() - start_time, std::chrono::seconds(30));
  // With the token, a body over the cap is refused as soon as its length is known.
  RawClient big(server_->port());
  big.send("POST /api/file HTTP/1.1\r\nHost: " + host() + "\r\n" + token_header() +
           "Content-Length: 1073741824\r\n\r\n");
  EXPECT_EQ(status_of(big.read_all(60)), 413);
  // Chunked bodies and POSTs without a length are not taken.
  EXPECT_EQ(status_of(exchange("POST /api/file HTTP/1.1\r\nHost: " + host() + "\r\n" +
                               token_header() + "Transfer-Encoding: chunked\r\n\r\n0\r\n\r\n")),
            501);
  EXPECT_EQ(status_of(exchange("POST /api/quit HTTP/1.1\r\nHost: " + host() + "\r\n" +
                               token_header() + "\r\n")),
            411);
  // Headers beyond their cap.
  EXPECT_EQ(status_of(exchange("GET / HTTP/1.1\r\nHost: " + host() +
                               "\r\nX-Big: " + std::string(20000, 'a') + "\r\n\r\n")),
            431);
  EXPECT_FALSE(server_->server().quit_requested());
}

TEST_F(IdeHostile, OnlyOurOwnHostNamesAndOriginsAreServed) {
  start();
  const std::string port = std::to_string(server_->port());
  struct Case {
    std::string name;
    std::string request;
    int status;
  };
  const std::string save = json{{"path", "x.mod"}, {"text", "SAVED"}}.dump();
  const std::vector<Case> cases = {
      {"127.0.0.1",
       "GET /api/files HTTP/1.1\r\nHost: 127.0.0.1:" + port + "\r\n" + token_header() + "\r\n",
       200},
      {"localhost",
       "GET /api/files HTTP/1.1\r\nHost: LocalHost:" + port + "\r\n" + token_header() + "\r\n",
       200},
      {"a rebound name",
       "GET /api/files HTTP/1.1\r\nHost: attacker.example:" + port + "\r\n" + token_header() +
           "\r\n",
       403},
      {"another port", "GET /api/files HTTP/1.1\r\nHost: 127.0.0.1:1\r\n" + token_header() + "\r\n",
       403},
      {"no port", "GET /api/files HTTP/1.1\r\nHost: 127.0.0.1\r\n" + token_header() + "\r\n", 403},
      {"no host", "GET /api/files HTTP/1.0\r\n" + token_header() + "\r\n", 403},
      {"foreign origin",
       post_request("/api/file", save, token_header() + "Origin: http://attacker.example\r\n",
                    host()),
       403},
      {"null origin", post_request("/api/file", save, token_header() + "Origin: null\r\n", host()),
       403},
      {"origin on another port",
       post_request("/api/file", save, token_header() + "Origin: http://127.0.0.1:1\r\n", host()),
       403},
      {"https origin",
       post_request("/api/file", save,
                    token_header() + "Origin: https://127.0.0.1:" + port + "\r\n", host()),
       403},
      {"token in the query of a POST",
       post_request("/api/file?token=" + server_->token(), save, "", host()), 403},
      {"quit through the query",
       post_request("/api/quit?token=" + server_->token(), "{}", "", host()), 403},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string response = exchange(c.request);
    EXPECT_EQ(status_of(response), c.status) << response;
    if (c.status == 403) {
      EXPECT_EQ(body_of(response).find("\"files\""), std::string::npos);
    }
  }
  EXPECT_FALSE(fs::exists(root_ / "x.mod"));
  EXPECT_FALSE(server_->server().quit_requested());
  // Our own page's origin may save.
  const std::string ok = exchange(post_request(
      "/api/file", save, token_header() + "Origin: http://127.0.0.1:" + port + "\r\n", host()));
  EXPECT_EQ(status_of(ok), 200) << ok;
  EXPECT_EQ(read_file(root_ / "x.mod"), "SAVED");
}

TEST_F(IdeHostile, LargeBodiesAtOnceShareABoundedBudget) {
  IDEServerSettings settings;
  settings.limits.max_body_bytes = 1 << 20;
  settings.limits.body_budget_bytes = 2 << 20;  // two full bodies at a time
  start(settings);
  std::atomic<int> inside{0}, most{0};
  fake_.code = "# ok\n";
  fake_.fail = [&] {
    int now = ++inside;
    for (int seen = most.load(); now > seen && !most.compare_exchange_weak(seen, now);) {
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    --inside;
  };
  const std::string model(1000000, 'm');
  std::vector<std::future<int>> answers;
  answers.reserve(8);
  for (int i = 0; i < 8; ++i) {
    answers.push_back(std::async(std::launch::async, [&] {
      auto r = server_->client().Post("/api/export", server_->auth(), json{{"model", model}}.dump(),
                                      "application/json");
      return r ? r->status : 0;
    }));
  }
  for (auto& a : answers) EXPECT_EQ(a.get(), 200);
  EXPECT_EQ(fake_.exports().size(), 8u);
  EXPECT_LE(most.load(), 2);
}

TEST_F(IdeHostile, SolvesHaveATimeLimitAndEndWhenTheirClientGoes) {
  IDEServerSettings settings;
  settings.solve_time_limit_seconds = 42;
  start(settings);
  // The fake solve runs until it is cancelled, or for two minutes: a solve whose client went
  // away and that is not cancelled outlasts the waits below.
  std::promise<void> entered;
  std::promise<double> cancelled_after;
  fake_.during_solve = [&](const SolveControl& control) {
    entered.set_value();
    const auto begin = Clock::now();
    while (!control.cancelled() && Clock::now() - begin < std::chrono::seconds(120))
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    cancelled_after.set_value(std::chrono::duration<double>(Clock::now() - begin).count());
  };
  {
    RawClient c(server_->port());
    c.send(post_request("/api/solve", json{{"model", "m"}}.dump(), token_header(), host()));
    ASSERT_EQ(entered.get_future().wait_for(std::chrono::seconds(60)), std::future_status::ready);
  }  // the page goes away once its solve runs
  auto f = cancelled_after.get_future();
  ASSERT_EQ(f.wait_for(std::chrono::seconds(60)), std::future_status::ready);
  EXPECT_LT(f.get(), 60.0);
  auto calls = fake_.solves();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].timeout_seconds, std::optional<double>(42));
  EXPECT_EQ(IDEOptions{}.solve_time_limit_seconds, DEFAULT_SOLVE_TIME_LIMIT_SECONDS);
}

TEST_F(IdeHostile, StoppingTheServerCancelsASolveInProgress) {
  start();
  std::atomic<bool> saw_cancel{false};
  std::promise<void> entered;
  fake_.during_solve = [&](const SolveControl& control) {
    entered.set_value();
    const auto begin = Clock::now();
    while (!control.cancelled() && Clock::now() - begin < std::chrono::seconds(120))
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    saw_cancel = control.cancelled();
    if (saw_cancel)
      throw zelmar::PyError("SolveStopped", "the solve was stopped by signal 15 (Terminated)");
  };
  auto answer = std::async(std::launch::async, [&] {
    auto r = server_->client().Post("/api/solve", server_->auth(), json{{"model", "m"}}.dump(),
                                    "application/json");
    return r ? std::make_pair(r->status, r->body) : std::make_pair(0, std::string());
  });
  ASSERT_EQ(entered.get_future().wait_for(std::chrono::seconds(60)), std::future_status::ready);
  // The fake solve would run two minutes uncancelled; the bounds are on a hang.
  const auto start_time = Clock::now();
  server_->server().stop();
  EXPECT_TRUE(server_->wait_until_stopped(60));
  EXPECT_LT(Clock::now() - start_time, std::chrono::seconds(60));
  EXPECT_TRUE(saw_cancel);
  auto [status, body] = answer.get();
  EXPECT_EQ(status, 503) << body;
}

}  // namespace
}  // namespace zelmar::platform::ide::testing
