// The asynchronous generation backend "Brastel": the same generate-compile-refine road as
// generative_solve, handed back as a task that has not started yet, so that a host can run it to
// completion on a thread of its choice.
#pragma once

#include <future>
#include <string>

#include "platform/genai/genai.hpp"
#include "shared_types/value.hpp"

namespace zelmar::platform::brastel {

// A deferred task: nothing runs (no request, no file written) until get() or wait() is called on
// the future; the generation then runs on that calling thread, writes both files and yields the
// statistics of generative_solve (None without `return_statistics`), or raises its errors from
// get(). The arguments and `context` are copied into the task.
std::future<Value> generative_solve_async(const std::string& prompt, const std::string& model_file,
                                          const std::string& data_file,
                                          const std::string& model_name, int iterations,
                                          bool return_statistics, const std::string& llm_provider,
                                          const GenaiContext& context = {});

}  // namespace zelmar::platform::brastel
