// The framework's stdio loop in this process, on pipes, with tools that run until the test lets
// them go: calls run at once up to the bound and the rest wait their turn (or are refused beyond
// the waiting bound), other requests are answered meanwhile, cancellation reaches waiting and
// running calls, answers are whole lines, and a client that never reads makes the loop stop
// reading instead of piling up answers.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/mcp/server.hpp"
#include "platform/mcp/tool.hpp"

namespace zelmar::platform::mcp {
namespace {

using json = nlohmann::json;
using Clock = std::chrono::steady_clock;

// The time limit of each wait for the server: it only bounds a hang (each wait takes milliseconds
// on a quiet machine).
constexpr double kHang = 60;

// The "hold" calls: each counts as running until the test hands out a ticket for it (or its call
// is cancelled); the peak of calls running at once is kept.
struct Gate {
  std::mutex mutex;
  std::condition_variable changed;
  int running = 0;
  int peak = 0;
  int started = 0;
  int tickets = 0;

  Value hold(const std::string& tag) {
    std::unique_lock<std::mutex> lock(mutex);
    ++started;
    peak = std::max(peak, ++running);
    changed.notify_all();
    const std::atomic<bool>* cancelled = call_cancellation();
    while (tickets == 0 && !(cancelled && cancelled->load()))
      changed.wait_for(lock, std::chrono::milliseconds(10));
    if (tickets > 0 && !(cancelled && cancelled->load())) --tickets;
    --running;
    changed.notify_all();
    return Value(tag);
  }

  void release(int n) {
    std::lock_guard<std::mutex> lock(mutex);
    tickets += n;
    changed.notify_all();
  }

  // Waits (at most kHang seconds) until `running` calls run and `started` have started.
  bool reach(int want_running, int want_started) {
    std::unique_lock<std::mutex> lock(mutex);
    return changed.wait_for(lock, std::chrono::duration<double>(kHang),
                            [&] { return running == want_running && started == want_started; });
  }

  int started_now() {
    std::lock_guard<std::mutex> lock(mutex);
    return started;
  }
};

// A server with the tools hold(tag), echo(text) and big() (64 KiB of "x"), run on a thread of
// its own on two pipes; the test is its client.
class Loop {
 public:
  explicit Loop(ServerOptions options) : mcp_("Loop test", std::move(options)) {
    mcp_.tool(Tool{"hold",
                   "",
                   {{"tag", ParamType::Text, std::nullopt, ""}},
                   [this](const std::vector<Value>& args) { return gate.hold(args[0].as_str()); }});
    mcp_.tool(Tool{"echo",
                   "",
                   {{"text", ParamType::Text, std::nullopt, ""}},
                   [](const std::vector<Value>& args) { return args[0]; }});
    mcp_.tool(Tool{"big", "", {}, [](const std::vector<Value>&) {
                     return Value(std::string(std::size_t{64} << 10, 'x'));
                   }});
    int in[2], out[2];
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0)
      throw std::runtime_error("pipe");
    server_in_ = in[0];
    to_server_ = in[1];
    from_server_ = out[0];
    server_out_ = out[1];
    server_ = std::thread([this] { mcp_.run(server_in_, server_out_); });
    send({{"jsonrpc", "2.0"},
          {"id", "init"},
          {"method", "initialize"},
          {"params", {{"protocolVersion", "2025-11-25"}, {"capabilities", json::object()}}}});
    json init = read(kHang);
    if (init["id"] != "init") throw std::runtime_error("no handshake: " + init.dump());
  }

  ~Loop() {
    gate.release(1 << 20);
    close_input();
    // Read what is left so that no answer waits for us while the server ends.
    std::thread drain([this] {
      char chunk[1 << 16];
      while (::read(from_server_, chunk, sizeof chunk) > 0) {
      }
    });
    server_.join();
    ::close(server_out_);
    drain.join();
    ::close(from_server_);
    ::close(server_in_);
  }

  Loop(const Loop&) = delete;
  Loop& operator=(const Loop&) = delete;

  void close_input() {
    if (to_server_ >= 0) ::close(to_server_);
    to_server_ = -1;
  }

  void send_raw(const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
      ssize_t n = ::write(to_server_, bytes.data() + done, bytes.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && errno == EAGAIN) {
        pollfd ready{to_server_, POLLOUT, 0};
        ::poll(&ready, 1, -1);
        continue;
      }
      if (n <= 0) throw std::runtime_error("write failed");
      done += static_cast<std::size_t>(n);
    }
  }
  void send(const json& message) { send_raw(message.dump() + "\n"); }

  // The next line, or none after `timeout` seconds.
  std::optional<std::string> read_line(double timeout) {
    const auto until = Clock::now() + std::chrono::duration<double>(timeout);
    for (;;) {
      if (std::size_t nl = buffer_.find('\n'); nl != std::string::npos) {
        std::string line = buffer_.substr(0, nl);
        buffer_.erase(0, nl + 1);
        return line;
      }
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
      if (left.count() <= 0) return std::nullopt;
      pollfd ready{from_server_, POLLIN, 0};
      if (::poll(&ready, 1, static_cast<int>(left.count())) <= 0) continue;
      char chunk[1 << 16];
      ssize_t n = ::read(from_server_, chunk, sizeof chunk);
      if (n <= 0) return std::nullopt;
      buffer_.append(chunk, static_cast<std::size_t>(n));
    }
  }
  json read(double timeout) {
    std::optional<std::string> line = read_line(timeout);
    if (!line) throw std::runtime_error("no answer within the time");
    return json::parse(*line);
  }

  int to_server() const { return to_server_; }

  // The complete lines the server has written that the test has not read yet; their bytes are
  // taken from the pipe (they are read later as usual).
  std::size_t complete_lines_waiting() {
    int bytes = 0;
    if (::ioctl(from_server_, FIONREAD, &bytes) != 0) throw std::runtime_error("FIONREAD");
    std::size_t have = buffer_.size() + static_cast<std::size_t>(bytes);
    while (buffer_.size() < have) {
      char chunk[1 << 16];
      ssize_t n = ::read(from_server_, chunk, std::min(sizeof chunk, have - buffer_.size()));
      if (n <= 0) throw std::runtime_error("read failed");
      buffer_.append(chunk, static_cast<std::size_t>(n));
    }
    return static_cast<std::size_t>(std::count(buffer_.begin(), buffer_.end(), '\n'));
  }

  Gate gate;

 private:
  FastMCP mcp_;
  int server_in_ = -1, to_server_ = -1, from_server_ = -1, server_out_ = -1;
  std::thread server_;
  std::string buffer_;
};

json call(const json& id, const std::string& tool, json arguments = json::object()) {
  return {{"jsonrpc", "2.0"},
          {"id", id},
          {"method", "tools/call"},
          {"params", {{"name", tool}, {"arguments", std::move(arguments)}}}};
}

json hold(int id, const std::string& tag) { return call(id, "hold", {{"tag", tag}}); }

// The text of a tool result's first block.
std::string text_of(const json& reply) {
  return reply.at("result").at("content").at(0).at("text").get<std::string>();
}

ServerOptions bounded(std::size_t calls, std::size_t waiting = DEFAULT_MAX_WAITING_CALLS,
                      std::size_t waiting_bytes = DEFAULT_MAX_WAITING_BYTES) {
  ServerOptions options;
  options.max_concurrent_calls = calls;
  options.max_waiting_calls = waiting;
  options.max_waiting_bytes = waiting_bytes;
  return options;
}

TEST(McpServeLoop, CallsRunAtOnceUpToTheBoundAndTheRestWaitTheirTurn) {
  Loop loop(bounded(2));
  for (int id = 1; id <= 3; ++id) loop.send(hold(id, "tag" + std::to_string(id)));
  ASSERT_TRUE(loop.gate.reach(2, 2)) << "two calls should run at once";
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_EQ(loop.gate.started_now(), 2) << "the third call should wait for a free worker";

  // Other requests are answered while both workers are busy: the held calls never end by
  // themselves, so an answer that waited for them would never come.
  loop.send({{"jsonrpc", "2.0"}, {"id", 4}, {"method", "tools/list"}});
  loop.send({{"jsonrpc", "2.0"}, {"id", 5}, {"method", "ping"}});
  json listed = loop.read(kHang);
  json pong = loop.read(kHang);
  EXPECT_EQ(listed["id"], 4);
  EXPECT_EQ(listed["result"]["tools"].size(), 3u) << listed.dump();
  EXPECT_EQ(pong, json({{"jsonrpc", "2.0"}, {"id", 5}, {"result", json::object()}}));

  // One call ends: the waiting one takes its worker.
  loop.gate.release(1);
  json first = loop.read(kHang);
  ASSERT_TRUE(loop.gate.reach(2, 3));
  loop.gate.release(2);
  json second = loop.read(kHang);
  json third = loop.read(kHang);
  std::map<int, std::string> answers;
  for (const json& reply : {first, second, third}) answers[reply["id"].get<int>()] = text_of(reply);
  EXPECT_EQ(answers, (std::map<int, std::string>{{1, "tag1"}, {2, "tag2"}, {3, "tag3"}}));
  EXPECT_NE(first["id"], 3) << "the waiting call cannot end first";
  EXPECT_EQ(loop.gate.peak, 2);
}

TEST(McpServeLoop, CancellationReachesWaitingAndRunningCallsAndNeitherIsAnswered) {
  Loop loop(bounded(1));
  loop.send(hold(1, "running"));
  ASSERT_TRUE(loop.gate.reach(1, 1));
  loop.send(hold(2, "waiting"));
  loop.send(hold(3, "next"));
  auto cancel = [&](int id) {
    loop.send({{"jsonrpc", "2.0"},
               {"method", "notifications/cancelled"},
               {"params", {{"requestId", id}, {"reason", "test"}}}});
  };
  cancel(2);
  cancel(1);
  // The cancelled running call stops by its flag; the cancelled waiting one never starts.
  ASSERT_TRUE(loop.gate.reach(1, 2));
  loop.gate.release(1);
  json reply = loop.read(kHang);
  EXPECT_EQ(reply["id"], 3) << reply.dump();
  EXPECT_EQ(text_of(reply), "next");
  loop.send({{"jsonrpc", "2.0"}, {"id", "p"}, {"method", "ping"}});
  EXPECT_EQ(loop.read(kHang)["id"], "p") << "no answer may come for a cancelled call";
  EXPECT_EQ(loop.gate.started_now(), 2);
}

// A call that finds the waiting bound reached, in calls or in bytes, is refused at once with the
// server-busy error and its id; those taken are all served.
TEST(McpServeLoop, ACallBeyondTheWaitingBoundIsRefusedAndTheOthersAreServed) {
  const std::size_t line_bytes = hold(2, "w2").dump().size();  // ids 2 to 4 give equal lengths
  struct Bound {
    std::size_t calls, bytes;
  };
  for (const Bound& bound : {Bound{2, DEFAULT_MAX_WAITING_BYTES}, Bound{100, 2 * line_bytes}}) {
    SCOPED_TRACE(bound.calls);
    Loop loop(bounded(1, bound.calls, bound.bytes));
    loop.send(hold(1, "w1"));
    ASSERT_TRUE(loop.gate.reach(1, 1));
    for (int id = 2; id <= 4; ++id) loop.send(hold(id, "w" + std::to_string(id)));
    json refused = loop.read(kHang);
    EXPECT_EQ(refused["id"], 4) << refused.dump();
    EXPECT_EQ(refused["error"]["code"], SERVER_BUSY) << refused.dump();
    EXPECT_EQ(refused["error"]["data"]["maxConcurrentCalls"], 1) << refused.dump();
    loop.gate.release(3);
    std::set<int> served;
    for (int i = 0; i < 3; ++i) {
      json reply = loop.read(kHang);
      EXPECT_EQ(text_of(reply), "w" + std::to_string(reply["id"].get<int>()));
      served.insert(reply["id"].get<int>());
    }
    EXPECT_EQ(served, (std::set<int>{1, 2, 3}));
  }
}

// Answers of 200 KiB from eight workers at once: a line written in pieces by two workers would
// not parse, or would carry another call's text.
TEST(McpServeLoop, AnswersOfConcurrentCallsAreWholeLines) {
  Loop loop(bounded(8));
  constexpr int kCalls = 32;
  for (int id = 0; id < kCalls; ++id)
    loop.send(
        call(id, "echo", {{"text", std::string(200 << 10, static_cast<char>('A' + id % 26))}}));
  std::set<int> seen;
  for (int i = 0; i < kCalls; ++i) {
    std::optional<std::string> line = loop.read_line(kHang);
    ASSERT_TRUE(line);
    json reply = json::parse(*line);
    const int id = reply["id"].get<int>();
    EXPECT_EQ(text_of(reply), std::string(200 << 10, static_cast<char>('A' + id % 26)));
    seen.insert(id);
  }
  EXPECT_EQ(seen.size(), static_cast<std::size_t>(kCalls));
}

// A client that sends calls and never reads: the loop stops reading its input once the answers
// cannot be written and the waiting calls reach their bound, so the client's writes stall after a
// bounded number of bytes. Once it reads, every call it sent is answered (served or refused as
// busy) and the server answers what comes next.
TEST(McpServeLoop, AClientThatNeverReadsMakesTheLoopStopReadingAndReadingResumesIt) {
  constexpr std::size_t kWaiting = 64;
  Loop loop(bounded(2, kWaiting));
  ASSERT_EQ(::fcntl(loop.to_server(), F_SETFL, O_NONBLOCK), 0);
  const std::string pad(1000, 'p');
  auto request = [&](int id) {
    json message = call(id, "big");
    message["params"]["_meta"] = {{"pad", pad}};
    return message.dump() + "\n";
  };
  const std::size_t line_bytes = request(100000).size();
  const std::size_t pipe_bytes = static_cast<std::size_t>(::fcntl(loop.to_server(), F_GETPIPE_SZ));

  int sent = 0;
  std::string pending;
  std::size_t written = 0;
  auto stalled_since = Clock::now();
  const auto until = Clock::now() + std::chrono::seconds(60);
  bool stalled = false;
  // Far more than the loop may take (see below), yet a loop that never stops reading is caught.
  const std::size_t enough = 4 * ((2 + kWaiting + 1) * line_bytes + (64 << 10) + 2 * pipe_bytes);
  while (Clock::now() < until && written <= enough) {
    if (pending.empty()) pending = request(100000 + sent++);
    ssize_t n = ::write(loop.to_server(), pending.data(), pending.size());
    if (n > 0) {
      written += static_cast<std::size_t>(n);
      pending.erase(0, static_cast<std::size_t>(n));
      stalled_since = Clock::now();
      continue;
    }
    // No progress for a while: the loop has stopped reading, unless a loaded machine left it
    // unscheduled before it took what it must take before it stops (the waiting calls, one
    // running and the one it refuses).
    if (Clock::now() - stalled_since > std::chrono::seconds(1) &&
        sent >= static_cast<int>(kWaiting) + 2) {
      stalled = true;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_TRUE(stalled) << "the loop kept reading: " << written << " bytes taken";
  // What the loop has taken is held by it (the calls running or finished on a worker, those
  // waiting, one being refused, and the rest of its read buffer), lies in the input pipe, or has
  // been answered whole already: a call refused before the first answer filled the output pipe is
  // answered at once and held no more. Those answers are the complete lines in the output pipe.
  const std::size_t answered_early = loop.complete_lines_waiting();
  const std::size_t bound =
      (2 + kWaiting + 1 + answered_early) * line_bytes + (64 << 10) + pipe_bytes;
  EXPECT_LE(written, bound) << answered_early << " calls answered before the loop stopped";

  // Reading resumes: every call sent is answered once, then a ping.
  ASSERT_EQ(::fcntl(loop.to_server(), F_SETFL, 0), 0);
  std::thread finish([&] {
    loop.send_raw(pending);
    loop.send({{"jsonrpc", "2.0"}, {"id", "last"}, {"method", "ping"}});
  });
  std::set<int> answered;
  int served = 0;
  bool pinged = false;
  while (!pinged || answered.size() < static_cast<std::size_t>(sent)) {
    json reply = loop.read(kHang);
    if (reply["id"] == "last") {
      EXPECT_EQ(reply["result"], json::object());
      pinged = true;
      continue;
    }
    const int id = reply["id"].get<int>() - 100000;
    EXPECT_TRUE(answered.insert(id).second) << "answered twice: " << id;
    if (reply.contains("error")) {
      EXPECT_EQ(reply["error"]["code"], SERVER_BUSY) << reply.dump().substr(0, 300);
    } else {
      EXPECT_EQ(text_of(reply), std::string(std::size_t{64} << 10, 'x'));
      ++served;
    }
  }
  finish.join();
  EXPECT_EQ(*answered.rbegin(), sent - 1);
  EXPECT_GE(served, static_cast<int>(kWaiting) + 2);
}

TEST(McpServeLoop, TheBoundComesFromTheSettingOrTheCoresWithinItsLimits) {
  ServerOptions options;
  const std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
  EXPECT_EQ(concurrent_calls(options), std::min<std::size_t>(cores, MAX_CONCURRENT_CALLS));
  options.max_concurrent_calls = 3;
  EXPECT_EQ(concurrent_calls(options), 3u);
  options.max_concurrent_calls = 1000;
  EXPECT_EQ(concurrent_calls(options), MAX_CONCURRENT_CALLS);
  EXPECT_EQ(parse_max_concurrent_calls("1", "--jobs"), 1u);
  EXPECT_EQ(parse_max_concurrent_calls("64", "--jobs"), 64u);
  for (const char* bad : {"0", "65", "-1", "", "2x", " 2", "1e1", "0x2", "1000"}) {
    SCOPED_TRACE(bad);
    EXPECT_THROW(parse_max_concurrent_calls(bad, "--jobs"), std::exception);
  }
}

}  // namespace
}  // namespace zelmar::platform::mcp
