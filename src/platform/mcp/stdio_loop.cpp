// The stdio loop: messages are read one per line from a file descriptor and answered one per line
// on another; tool calls run on a pool of worker threads so that the loop keeps reading meanwhile.
// A line longer than the message bound is never held whole: once past the bound its bytes are
// dropped up to the line end and the client gets one error for it.
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "platform/mcp/server.hpp"
#include "shared_types/errors.hpp"

namespace zelmar::platform::mcp {

int FastMCP::run() {
  // A client that stops reading makes writes fail (the loop then ends) instead of killing us.
  std::signal(SIGPIPE, SIG_IGN);
  // Protocol messages go to a private copy of standard output; standard output itself then
  // points at standard error, so no library, log or child process can write a stray line into
  // the protocol stream.
  int protocol_fd = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
  if (protocol_fd < 0)
    throw OSError("cannot duplicate standard output: " + std::string(std::strerror(errno)));
  ::dup2(STDERR_FILENO, STDOUT_FILENO);
  int status = run(STDIN_FILENO, protocol_fd);
  ::close(protocol_fd);
  return status;
}

namespace {

// What the loop must know of a message before it is answered: a tool call (run on a worker),
// a cancellation (of which request), or anything else (answered at once).
struct MessageKind {
  bool tool_call = false;
  bool cancellation = false;
  nlohmann::json id;  // the call's id, or the id a cancellation names
};

MessageKind kind_of(std::string_view line) {
  MessageKind kind;
  nlohmann::json message = nlohmann::json::parse(line.begin(), line.end(), nullptr, false);
  if (!message.is_object()) return kind;
  auto method = message.find("method");
  if (method == message.end() || !method->is_string()) return kind;
  auto id = message.find("id");
  const bool has_id = id != message.end() && (id->is_string() || id->is_number_integer());
  if (*method == "tools/call" && has_id) {
    kind.tool_call = true;
    kind.id = *id;
  } else if (*method == "notifications/cancelled" && id == message.end()) {
    auto params = message.find("params");
    if (params != message.end() && params->is_object()) {
      auto request = params->find("requestId");
      if (request != params->end() && (request->is_string() || request->is_number_integer())) {
        kind.cancellation = true;
        kind.id = *request;
      }
    }
  }
  return kind;
}

// Tool calls waiting for a worker, those that run and their cancellation flags. The waiting ones
// are bounded in count and in bytes: a call beyond either bound is refused rather than held.
class CallPool {
 public:
  struct Call {
    nlohmann::json id;
    std::string line;
    std::shared_ptr<std::atomic<bool>> cancelled = std::make_shared<std::atomic<bool>>(false);
  };

  CallPool(std::size_t max_waiting_calls, std::size_t max_waiting_bytes)
      : max_calls_(max_waiting_calls), max_bytes_(max_waiting_bytes) {}

  // Queues the call for the next free worker; false (the call dropped) when too many wait.
  bool push(Call call) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      const std::size_t bytes = call.line.size();
      if (!waiting_.empty() &&
          (waiting_.size() >= max_calls_ || waiting_bytes_ + bytes > max_bytes_))
        return false;
      waiting_bytes_ += bytes;
      waiting_.push_back(std::move(call));
    }
    ready_.notify_one();
    return true;
  }

  // The next call for a worker, counted as running; none once the pool is closed and empty.
  std::optional<Call> next() {
    std::unique_lock<std::mutex> lock(mutex_);
    ready_.wait(lock, [&] { return closed_ || !waiting_.empty(); });
    if (waiting_.empty()) return std::nullopt;
    Call call = std::move(waiting_.front());
    waiting_.pop_front();
    waiting_bytes_ -= call.line.size();
    running_.push_back({call.id, call.cancelled});
    return call;
  }

  void finished(const Call& call) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto it = running_.begin(); it != running_.end(); ++it) {
      if (it->flag == call.cancelled) {
        running_.erase(it);
        break;
      }
    }
  }

  // The call with `id`, waiting or running, is given up. The client's ids are unique among its
  // requests in flight; an id of no such call (finished already, or unknown) is ignored.
  void cancel(const nlohmann::json& id) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (Running& r : running_)
      if (r.id == id) r.flag->store(true);
    for (auto it = waiting_.begin(); it != waiting_.end(); ++it) {
      if (it->id == id) {
        waiting_bytes_ -= it->line.size();
        waiting_.erase(it);
        break;
      }
    }
  }

  // No more calls come: the waiting ones are dropped and the running ones are cancelled.
  void close() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      closed_ = true;
      waiting_.clear();
      waiting_bytes_ = 0;
      for (Running& r : running_) r.flag->store(true);
    }
    ready_.notify_all();
  }

 private:
  struct Running {
    nlohmann::json id;
    std::shared_ptr<std::atomic<bool>> flag;
  };

  const std::size_t max_calls_;
  const std::size_t max_bytes_;
  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<Call> waiting_;
  std::size_t waiting_bytes_ = 0;
  std::vector<Running> running_;
  bool closed_ = false;
};

// The protocol stream: each answer is written whole under one lock, so lines of several workers
// never interleave. A write waits for as long as the client does not read; whoever writes (the
// reading loop included) then waits too, which is what keeps a client that never reads from
// making the server pile up answers.
class Output {
 public:
  explicit Output(int fd) : fd_(fd) {}

  // False once the client's end is gone (then nothing more is written).
  bool send(std::string text) {
    text.push_back('\n');
    std::lock_guard<std::mutex> lock(mutex_);
    if (gone_.load()) return false;
    if (!write_waiting(text)) gone_.store(true);
    return !gone_.load();
  }

  bool gone() const { return gone_.load(); }

 private:
  // All of `text`; false when the reader has gone. A descriptor left non-blocking by whoever
  // started us is waited on rather than taken for a closed one.
  bool write_waiting(std::string_view text) const {
    while (!text.empty()) {
      ssize_t n = ::write(fd_, text.data(), text.size());
      if (n > 0) {
        text.remove_prefix(static_cast<std::size_t>(n));
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
        pollfd ready{fd_, POLLOUT, 0};
        if (::poll(&ready, 1, -1) < 0 && errno != EINTR) return false;
        continue;
      }
      return false;
    }
    return true;
  }

  const int fd_;
  std::mutex mutex_;
  std::atomic<bool> gone_{false};
};

}  // namespace

int FastMCP::run(int in_fd, int out_fd) {
  const std::size_t limit = options_.max_message_bytes;
  Output output(out_fd);
  auto send = [&](std::string text) { return output.send(std::move(text)); };

  CallPool calls(options_.max_waiting_calls, options_.max_waiting_bytes);
  auto work = [&] {
    while (std::optional<CallPool::Call> call = calls.next()) {
      std::optional<std::string> reply;
      {
        CallCancellationScope scope(call->cancelled.get());
        reply = handle_message(call->line);
      }
      std::string().swap(call->line);  // not held while the answer waits for the client
      calls.finished(*call);
      // A cancelled request gets no answer: its client has stopped waiting for one.
      if (reply && !call->cancelled->load()) send(std::move(*reply));
    }
  };
  std::vector<std::thread> workers;
  struct Stop {
    CallPool& calls;
    std::vector<std::thread>& workers;
    ~Stop() {
      calls.close();
      for (std::thread& w : workers) w.join();
    }
  } stop{calls, workers};
  const std::size_t worker_count = concurrent_calls(options_);
  workers.reserve(worker_count);
  for (std::size_t i = 0; i < worker_count; ++i) workers.emplace_back(work);

  auto answer = [&](std::string_view message) {
    MessageKind kind = kind_of(message);
    if (kind.tool_call) {
      if (output.gone()) return false;
      if (!calls.push({kind.id, std::string(message)})) return send(busy_response(kind.id));
      return true;
    }
    if (kind.cancellation) calls.cancel(kind.id);
    std::optional<std::string> reply = handle_message(message);
    return !reply || send(std::move(*reply));
  };

  std::string line;
  bool skipping = false;  // inside a line that passed the bound
  char buffer[1 << 16];
  for (;;) {
    ssize_t n = ::read(in_fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN || errno == EWOULDBLOCK) {
        // Input left non-blocking by whoever started us: wait for it rather than end.
        pollfd ready{in_fd, POLLIN, 0};
        if (::poll(&ready, 1, -1) >= 0 || errno == EINTR) continue;
      }
      break;
    }
    if (n == 0) break;
    std::string_view chunk(buffer, static_cast<std::size_t>(n));
    while (!chunk.empty()) {
      std::size_t end = chunk.find('\n');
      std::string_view piece = chunk.substr(0, end);
      if (!skipping && line.size() + piece.size() > limit) {
        skipping = true;
        line.clear();
        line.shrink_to_fit();
        if (!send(oversized_message_response())) return 0;
      }
      if (!skipping) line.append(piece);
      if (end == std::string_view::npos) break;
      chunk.remove_prefix(end + 1);
      if (!skipping && !answer(line)) return 0;
      skipping = false;
      line.clear();
    }
  }
  // A last message without its line end is still answered.
  if (!skipping && !line.empty()) answer(line);
  return 0;
}

}  // namespace zelmar::platform::mcp
