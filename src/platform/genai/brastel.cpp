#include "platform/genai/brastel.hpp"

namespace zelmar::platform::brastel {

std::future<Value> generative_solve_async(const std::string& prompt, const std::string& model_file,
                                          const std::string& data_file,
                                          const std::string& model_name, int iterations,
                                          bool return_statistics, const std::string& llm_provider,
                                          const GenaiContext& context) {
  // Deferred: the work starts on the thread that waits for the result, never before.
  return std::async(std::launch::deferred, [=]() {
    return generative_solve(prompt, model_file, data_file, iterations, return_statistics,
                            model_name, llm_provider, context);
  });
}

}  // namespace zelmar::platform::brastel
