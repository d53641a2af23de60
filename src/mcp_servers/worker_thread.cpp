#include "mcp_servers/worker_thread.hpp"

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>

#include "shared_types/errors.hpp"

namespace zelmar::mcp_servers {

namespace {

std::atomic<int> g_abandoned{0};

// What the worker hands back, and whether anyone still waits for it.
struct Handover {
  std::mutex mutex;
  std::condition_variable done_signal;
  bool done = false;
  bool abandoned = false;
  Value result;
  std::exception_ptr error;
};

}  // namespace

std::string seconds_text(double seconds) {
  char buf[64];
  if (seconds == std::floor(seconds) && std::fabs(seconds) < 1e15)
    std::snprintf(buf, sizeof buf, "%.0f s", seconds);
  else
    std::snprintf(buf, sizeof buf, "%g s", seconds);
  return buf;
}

int abandoned_workers_running() { return g_abandoned.load(); }

Value _run_in_thread(std::function<Value()> func, const CallLimit& limit) {
  auto handover = std::make_shared<Handover>();
  std::thread worker([handover, func = std::move(func)]() mutable {
    Value result;
    std::exception_ptr error;
    try {
      result = func();
    } catch (...) {
      error = std::current_exception();
    }
    // What the call held (a scratch folder, say) goes on this thread, even when nobody waits.
    func = nullptr;
    std::lock_guard<std::mutex> lock(handover->mutex);
    handover->done = true;
    handover->result = std::move(result);
    handover->error = error;
    if (handover->abandoned) g_abandoned.fetch_sub(1);
    handover->done_signal.notify_all();
  });
  std::unique_lock<std::mutex> lock(handover->mutex);
  bool done = handover->done_signal.wait_for(lock, std::chrono::duration<double>(limit.seconds),
                                             [&] { return handover->done; });
  if (!done) {
    handover->abandoned = true;
    g_abandoned.fetch_add(1);
    lock.unlock();
    worker.detach();
    throw CallTimeout(limit.what + " did not finish within " + seconds_text(limit.seconds) +
                      " (the server's time limit, --timeout); the server no longer waits for it");
  }
  lock.unlock();
  worker.join();
  if (handover->error) std::rethrow_exception(handover->error);
  return handover->result;
}

Value _run_coro_in_thread(std::function<std::future<Value>()> coro_factory,
                          const CallLimit& limit) {
  auto runner = [coro_factory = std::move(coro_factory)]() {
    std::future<Value> task = coro_factory();
    if (!task.valid()) throw ValueError("the factory returned no task to run");
    return task.get();
  };
  return _run_in_thread(runner, limit);
}

}  // namespace zelmar::mcp_servers
