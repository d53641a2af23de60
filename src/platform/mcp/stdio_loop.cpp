// The stdio loop: messages are read one per line from a file descriptor and answered one per line
// on another; tool calls run on a worker thread so that the loop keeps reading meanwhile. A line
// longer than the message bound is never held whole: once past the bound its bytes are dropped up
// to the line end and the client gets one error for it.
#include <fcntl.h>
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

#include "platform/files/text_file.hpp"
#include "platform/mcp/server.hpp"
#include "shared_types/errors.hpp"

namespace zelmar::platform::mcp {

namespace {

// Writes all of `text`; false when the reader has gone.
bool write_all(int fd, std::string_view text) { return write_fully(fd, text) == 0; }

}  // namespace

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

// What the loop must know of a message before it is answered: a tool call (run on the worker),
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

// Tool calls waiting for the worker, the one it runs and their cancellation flags.
class CallQueue {
 public:
  struct Call {
    nlohmann::json id;
    std::string line;
    std::shared_ptr<std::atomic<bool>> cancelled = std::make_shared<std::atomic<bool>>(false);
  };

  void push(Call call) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      waiting_.push_back(std::move(call));
    }
    ready_.notify_one();
  }

  // The next call for the worker; none once the queue is closed and empty.
  std::optional<Call> next() {
    std::unique_lock<std::mutex> lock(mutex_);
    ready_.wait(lock, [&] { return closed_ || !waiting_.empty(); });
    if (waiting_.empty()) return std::nullopt;
    Call call = std::move(waiting_.front());
    waiting_.pop_front();
    running_ = call.cancelled;
    running_id_ = call.id;
    return call;
  }

  void finished() {
    std::lock_guard<std::mutex> lock(mutex_);
    running_.reset();
  }

  // The call with `id`, waiting or running, is given up. The client's ids are unique among its
  // requests in flight; an id of no such call (finished already, or unknown) is ignored.
  void cancel(const nlohmann::json& id) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (running_ && running_id_ == id) running_->store(true);
    for (auto it = waiting_.begin(); it != waiting_.end(); ++it) {
      if (it->id == id) {
        waiting_.erase(it);
        break;
      }
    }
  }

  // No more calls come: the waiting ones are dropped and the running one is cancelled.
  void close() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      closed_ = true;
      waiting_.clear();
      if (running_) running_->store(true);
    }
    ready_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<Call> waiting_;
  std::shared_ptr<std::atomic<bool>> running_;
  nlohmann::json running_id_;
  bool closed_ = false;
};

}  // namespace

int FastMCP::run(int in_fd, int out_fd) {
  const std::size_t limit = options_.max_message_bytes;
  std::mutex out_mutex;
  std::atomic<bool> output_gone{false};
  auto send = [&](const std::string& text) {
    std::lock_guard<std::mutex> lock(out_mutex);
    if (output_gone.load()) return false;
    if (!write_all(out_fd, text + "\n")) output_gone.store(true);
    return !output_gone.load();
  };

  CallQueue calls;
  std::thread worker([&] {
    while (std::optional<CallQueue::Call> call = calls.next()) {
      std::optional<std::string> reply;
      {
        CallCancellationScope scope(call->cancelled.get());
        reply = handle_message(call->line);
      }
      calls.finished();
      // A cancelled request gets no answer: its client has stopped waiting for one.
      if (reply && !call->cancelled->load()) send(*reply);
    }
  });
  struct Stop {
    CallQueue& calls;
    std::thread& worker;
    ~Stop() {
      calls.close();
      worker.join();
    }
  } stop{calls, worker};

  auto answer = [&](std::string_view message) {
    MessageKind kind = kind_of(message);
    if (kind.tool_call) {
      calls.push({kind.id, std::string(message)});
      return !output_gone.load();
    }
    if (kind.cancellation) calls.cancel(kind.id);
    std::optional<std::string> reply = handle_message(message);
    return !reply || send(*reply);
  };

  std::string line;
  bool skipping = false;  // inside a line that passed the bound
  char buffer[1 << 16];
  for (;;) {
    ssize_t n = ::read(in_fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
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
