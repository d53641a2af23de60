/*
 * Runs a function on a new pthread with a kLargeStackBytes stack and blocks until it ends. A Job
 * on the caller's stack carries the function in and a caught exception out, and a thread-local
 * flag makes nested calls run in place.
 */
#include "shared_types/large_stack.hpp"

#include <pthread.h>

#include <cstring>
#include <exception>
#include <string>

#include "shared_types/errors.hpp"

namespace zelmar {

namespace {

thread_local bool t_on_large_stack = false;

struct Job {
  const std::function<void()>* fn;
  std::exception_ptr error;
};

void* run_job(void* arg) {
  Job& job = *static_cast<Job*>(arg);
  t_on_large_stack = true;
  try {
    (*job.fn)();
  } catch (...) {
    // An exception must not leave a pthread start routine, so it is stored for the caller to
    // rethrow.
    job.error = std::current_exception();
  }
  return nullptr;
}

[[noreturn]] void cannot_start(int err) {
  throw RuntimeError("cannot start a thread with a " + std::to_string(kLargeStackBytes >> 20) +
                     " MiB stack for the model's expression trees: " + std::strerror(err));
}

}  // namespace

bool on_large_stack() noexcept { return t_on_large_stack; }

void run_with_large_stack(const std::function<void()>& fn) {
  if (t_on_large_stack) {
    fn();
    return;
  }
  pthread_attr_t attr;
  if (int err = pthread_attr_init(&attr)) cannot_start(err);
  int err = pthread_attr_setstacksize(&attr, kLargeStackBytes);
  Job job{&fn, nullptr};
  pthread_t thread;
  if (err == 0) err = pthread_create(&thread, &attr, run_job, &job);
  pthread_attr_destroy(&attr);
  if (err) cannot_start(err);
  // The join must come before job is read or goes out of scope.
  pthread_join(thread, nullptr);
  if (job.error) std::rethrow_exception(job.error);
}

}  // namespace zelmar
