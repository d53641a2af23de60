// Blocking language-model work run away from the server's thread: each call gets a worker thread
// of its own and the caller waits for it, at most for a time limit. A worker that passes the
// limit is left to end on its own, so that one hung provider never holds the server for good.
#pragma once

#include <functional>
#include <future>
#include <string>

#include "shared_types/errors.hpp"
#include "shared_types/value.hpp"

namespace zelmar::mcp_servers {

// How long a caller waits for its worker, and what the work is called in the time-out error.
struct CallLimit {
  double seconds = 600;
  // "the generation", "the feedback request", ...
  std::string what = "the language-model call";
};

// The error of a call whose worker passed its limit (a TimeoutError to the client).
class CallTimeout : public TimeoutError {
 public:
  explicit CallTimeout(const std::string& message) : TimeoutError("TimeoutError", message) {}
};

// Run a synchronous callable in a dedicated worker thread.
// Returns what `func` returns, or raises again the exception it raised (same kind, same text),
// after the worker has ended. When the limit passes first: CallTimeout "<what> did not finish
// within N s ..."; the worker then keeps running detached until `func` returns, holding only what
// `func` holds, and its result is dropped.
Value _run_in_thread(std::function<Value()> func, const CallLimit& limit);

// Run an async coroutine safely from a sync context in a worker thread.
// `coro_factory` is called on the worker thread; the deferred task it returns is run to
// completion there. ValueError when it returns no task; otherwise as _run_in_thread.
Value _run_coro_in_thread(std::function<std::future<Value>()> coro_factory, const CallLimit& limit);

// How many workers passed their limit and are still running.
int abandoned_workers_running();

// "1 s", "0.5 s", "600 s".
std::string seconds_text(double seconds);

}  // namespace zelmar::mcp_servers
