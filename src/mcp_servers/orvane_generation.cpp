/*
 * Has a language model write or judge a model and data file pair, on a worker thread with a time
 * limit. Generation and feedback both turn the caller's model and provider into checked options
 * first, then hand the worker private paths in a scratch folder. Generated files go to their
 * targets through the Workspace when the call ends without a time-out; feedback works on copies
 * that are not written back. The backends are callables in a GenerativePackage, and
 * complete_package supplies the platform's own where the caller set none.
 */
#include "mcp_servers/orvane_generation.hpp"

#include <fcntl.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <exception>
#include <memory>
#include <string_view>
#include <tuple>
#include <utility>

#include "mcp_servers/boundary_checks.hpp"
#include "mcp_servers/file_access.hpp"
#include "mcp_servers/scratch_dir.hpp"
#include "mcp_servers/solver_names.hpp"
#include "mcp_servers/worker_thread.hpp"
#include "platform/compiler/opl_compiler.hpp"
#include "platform/files/text_file.hpp"
#include "platform/genai/brastel.hpp"
#include "shared_types/errors.hpp"
#include "shared_types/pytext.hpp"

namespace zelmar::mcp_servers {

namespace {

// The accepted provider names and the ids they stand for.
constexpr std::array<std::pair<std::string_view, std::string_view>, 4> provider_aliases = {{
    {"openai", "openai"},
    {"google", "google"},
    {"gemini", "google"},
    {"ollama", "ollama"},
}};

std::optional<std::string> option(const Value& kwargs, const char* key) {
  Value v = kwargs.get(Value(key));
  if (v.is_none()) return std::nullopt;
  return v.as_str();
}

// The model the asynchronous path names when the caller names none: each provider's own
// default, so that no OpenAI model name goes to another provider.
std::string default_model_for(const std::string& provider_id) {
  if (provider_id == "google") return platform::DEFAULT_GEMINI_MODEL;
  if (provider_id == "ollama") return platform::DEFAULT_OLLAMA_MODEL;
  return DEFAULT_MODEL;
}

// path_text drops a trailing separator first, so "models/a.mod/" gives "a.mod". Without a
// separator rfind returns npos, and npos + 1 wraps to 0, which keeps the whole text.
std::string file_name(const std::string& path) {
  std::string text = path_text(path);
  return text.substr(text.rfind('/') + 1);
}

// The search resumes after the inserted text, so a replacement that itself contains `from` is not
// replaced again. `from` must not be empty: an empty text is found at every position and the loop
// would not end.
std::string replace_all(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos;
       at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

// The generator's private copies of the pair, and the targets they go to once it has ended.
struct StagedPair {
  // Shared, so that each copy of the pair, the worker's included, keeps the ScratchDir object
  // alive even when the call has already timed out.
  std::shared_ptr<ScratchDir> folder;
  std::string model;
  std::string data;
  std::string model_target;
  std::string data_target;

  // Writes each staged file that exists to its target, byte for byte.
  void install(const Workspace& files) const {
    const std::pair<const std::string&, const std::string&> files_to_write[] = {
        {model, model_target}, {data, data_target}};
    for (const auto& [staged, target] : files_to_write) {
      platform::FdGuard fd(::open(staged.c_str(), O_RDONLY | O_CLOEXEC));
      // A generator that failed early may have left one file or none; the target of a missing file
      // stays as it was.
      if (fd.get() < 0 && errno == ENOENT) continue;
      if (fd.get() < 0) platform::throw_os_error(errno, staged);
      files.write_file(target, platform::read_all(fd.get(), staged));
    }
  }

  // The error with the private paths replaced by the targets they stand for.
  [[noreturn]] void rethrow(const std::exception_ptr& error) const {
    try {
      std::rethrow_exception(error);
    } catch (const PyError& e) {
      std::string text = replace_all(replace_all(e.what(), model, model_target), data, data_target);
      // With no private path in the text, the original exception goes on with its own C++ type;
      // otherwise a plain PyError carries the type name and the new text. Exceptions other than
      // PyError pass through unchanged.
      if (text == e.what()) throw;
      throw PyError(e.type_name(), text);
    }
  }
};

}  // namespace

// Fills only the members left empty, so a caller can replace one backend and keep the platform's
// for the rest.
GenerativePackage complete_package(GenerativePackage p) {
  using platform::GenaiContext;
  using Prefix = std::optional<std::string>;
  if (!p.generative_solve) p.generative_solve = platform::generative_solve;
  if (!p.generative_feedback) p.generative_feedback = platform::generative_feedback;
  if (!p.provider_values)
    p.provider_values = [] {
      std::vector<std::string> out;
      for (platform::LLMProvider m : platform::llm_provider_members())
        out.push_back(platform::llm_provider_value(m));
      return out;
    };
  if (!p.list_openai_models)
    p.list_openai_models = [](const Prefix& prefix, const GenaiContext& context) {
      return platform::list_openai_models(prefix, context);
    };
  if (!p.list_gemini_models)
    p.list_gemini_models = [](const Prefix& prefix, const GenaiContext& context) {
      return platform::list_gemini_models(prefix, context);
    };
  if (!p.list_ollama_models)
    p.list_ollama_models = [](const Prefix& prefix, const GenaiContext& context) {
      return platform::list_ollama_models(prefix, context);
    };
  if (!p.find_async_generator)
    p.find_async_generator = [] {
      return AsyncGenerator(platform::brastel::generative_solve_async);
    };
  if (!p.solve)
    p.solve = [](const std::string& model, const std::optional<std::string>& data,
                 const std::string& solver, const platform::SolveOptions& options) {
      return platform::solve(model, data, solver, options);
    };
  return p;
}

// Strips and lowercases before the lookup, so " Gemini " becomes "gemini" and yields "google".
// None and "" give the default, but a text of blanks alone is not empty: it strips to "", matches
// no alias and is refused.
std::string _normalize_provider(const Value& provider) {
  check_text_argument("provider", provider, true);
  if (provider.is_none() || provider.as_str().empty()) return DEFAULT_PROVIDER;
  std::string normalized = unicode_lower(unicode_strip(provider.as_str()));
  for (const auto& [name, id] : provider_aliases)
    if (normalized == name) return std::string(id);
  std::vector<std::string> names;
  names.reserve(std::size(provider_aliases));
  for (const auto& [name, id] : provider_aliases) names.emplace_back(name);
  std::sort(names.begin(), names.end());
  std::string listed;
  for (const std::string& n : names) listed += (listed.empty() ? "" : ", ") + n;
  throw ValueError("Unsupported provider '" + provider.as_str() + "'. Expected one of: " + listed +
                   ".");
}

// An empty text counts as not given and its key is left out. The provider is stored as its id, so
// a wrong name raises ValueError here, before the callers make a folder or start a worker.
Value _build_llm_kwargs(const Value& llm_model, const Value& provider) {
  check_text_argument("llm_model", llm_model, true);
  check_text_argument("provider", provider, true);
  Value kwargs = Value::dict();
  if (llm_model.is_str() && !llm_model.as_str().empty()) kwargs.set(Value("model_name"), llm_model);
  if (provider.is_str() && !provider.as_str().empty())
    kwargs.set(Value("llm_provider"), Value(_normalize_provider(provider)));
  return kwargs;
}

// A missing finder and one that throws a std::exception both end as an empty generator, which the
// caller tests to fall back to generative_solve.
AsyncGenerator _try_import_brastel(const GenerativePackage& package) {
  if (!package.find_async_generator) return {};
  try {
    return package.find_async_generator();
  } catch (const std::exception&) {
    return {};
  }
}

int bind_iterations(const Value& iterations) {
  std::int64_t n = 0;
  // A count is a whole number: true is no count, and 1.5 rounds would be a guess (JSON's 2.0 is
  // the integer 2, as JSON Schema's "integer" says).
  if (iterations.is_int()) {
    n = iterations.as_int();
  } else if (iterations.is_float()) {
    double d = iterations.as_float();
    if (std::isnan(d)) throw ValueError("cannot convert float NaN to integer");
    if (std::isinf(d)) throw OverflowError("cannot convert float infinity to integer");
    if (d != std::trunc(d))
      throw TypeError("Argument 'iterations' must be a whole number of rounds, not " +
                      py_repr(iterations));
    // Casting a double outside the 64-bit range is undefined in C++, so beyond 1e18 a number just
    // outside the accepted range is used: -1e19 becomes -1 and 1e19 becomes MAX_ITERATIONS + 1.
    // The range check below refuses either, and its message shows the replaced number.
    n = std::fabs(d) > 1e18 ? (d < 0 ? -1 : MAX_ITERATIONS + 1) : static_cast<std::int64_t>(d);
  } else {
    throw TypeError(std::string("Argument 'iterations' has incorrect type (expected int, got ") +
                    iterations.type_name() + ")");
  }
  if (n < 1 || n > MAX_ITERATIONS)
    throw ValueError("iterations must be between 1 and " + std::to_string(MAX_ITERATIONS) +
                     " (the number of generation rounds), not " + std::to_string(n));
  return static_cast<int>(n);
}

platform::GenaiContext provider_context(const GenerationSettings& settings, bool listing) {
  platform::GenaiContext context;
  const double limit = settings.call_timeout;
  platform::HttpTimeouts& t = context.timeouts;
  // Each no longer than the call's limit, plus a second: a provider that stays silent ends the
  // call with the server's own time-out, always the same error, and the worker left waiting for
  // it ends soon after.
  auto bounded = [limit](double seconds) { return std::min(seconds, limit) + 1.0; };
  // Taken before list_read is overwritten below, or a short listing time would gain the extra
  // second twice. With a limit of 60, a read time of 300 becomes 61 and one of 10 becomes 11.
  const double read = listing ? t.list_read : t.generate_read;
  t.connect = bounded(t.connect);
  t.write = bounded(t.write);
  t.list_read = bounded(t.list_read);
  t.generate_read = bounded(read);
  return context;
}

Value _generate_with_best_available_backend(const GenerationSettings& settings,
                                            const Workspace& files, const std::string& prompt,
                                            const std::string& model_target,
                                            const std::string& data_target, int iterations,
                                            const Value& llm_model, const Value& provider) {
  Value kwargs = _build_llm_kwargs(llm_model, provider);
  AsyncGenerator generate_async = _try_import_brastel(settings.package);

  StagedPair pair;
  std::string model_name = file_name(model_target);
  std::string data_name = file_name(data_target);
  pair.folder = std::make_shared<ScratchDir>(std::vector<std::string>{model_name, data_name});
  pair.model = pair.folder->file(model_name);
  pair.data = pair.folder->file(data_name);
  pair.model_target = model_target;
  pair.data_target = data_target;

  const platform::GenaiContext context = provider_context(settings, false);
  const CallLimit limit{settings.call_timeout, "the generation"};
  const std::optional<std::string> chosen_model = option(kwargs, "model_name");
  const std::optional<std::string> chosen_provider = option(kwargs, "llm_provider");
  Value result;
  try {
    if (generate_async) {
      // Everything the worker uses is captured by value: after a time-out this function is left
      // while the worker may still run, and references to its locals would dangle.
      auto coro = [generate_async, prompt, pair, iterations, chosen_model, chosen_provider,
                   context]() {
        std::string provider_id = chosen_provider.value_or(DEFAULT_PROVIDER);
        // The default follows the provider: with "google" chosen and no model named, this is
        // DEFAULT_GEMINI_MODEL.
        std::string model = chosen_model.value_or(default_model_for(provider_id));
        return generate_async(prompt, pair.model, pair.data, model, iterations, true, provider_id,
                              context);
      };
      result = _run_coro_in_thread(coro, limit);
    } else {
      auto generate = settings.package.generative_solve;
      result = _run_in_thread(
          [generate, prompt, pair, iterations, chosen_model, chosen_provider, context]() {
            return generate(prompt, pair.model, pair.data, iterations, true, chosen_model,
                            chosen_provider, context);
          },
          limit);
    }
  } catch (const CallTimeout&) {
    throw;  // the worker may still write: nothing of it reaches the targets
  } catch (...) {
    // Kept before install runs, whose own failure is swallowed below. Files that a failed run did
    // write are still delivered.
    std::exception_ptr error = std::current_exception();
    try {
      pair.install(files);
    } catch (const std::exception&) {
      // The generator's own error is the one to report.
    }
    pair.rethrow(error);
  }
  // Installed before the result is checked, so a result of the wrong type still leaves the
  // generated files at their targets.
  pair.install(files);
  check_result("dict", result);
  if (result.is_dict()) {
    const std::tuple<const char*, const std::string&, const std::string&> entries[] = {
        {"model_file", pair.model, model_target}, {"data_file", pair.data, data_target}};
    for (const auto& [key, staged, target] : entries) {
      Value entry = result.get(Value(key));
      // Only an entry equal to the staged path is renamed; any other path in the result stays as
      // given.
      if (entry.is_str() && entry.as_str() == staged) result.set(Value(key), Value(target));
    }
  }
  return result;
}

// Refuses bad options, unreadable files and text that is not UTF-8 before a scratch folder is made
// or a provider is asked. The backend's result goes back as it is.
Value _ask_for_feedback(const GenerationSettings& settings, const Workspace& files,
                        const std::string& prompt, const std::string& model_file,
                        const std::string& data_file, const Value& llm_model,
                        const Value& provider) {
  Value kwargs = _build_llm_kwargs(llm_model, provider);
  std::string model_bytes = files.read_file("model_file", model_file, ".mod");
  std::string data_bytes = files.read_file("data_file", data_file, ".dat");
  // A file that is not UTF-8 is refused at its byte, by the name the client gave it.
  platform::check_source_utf8(platform::universal_newlines(model_bytes), "Model error", model_file);
  platform::check_source_utf8(platform::universal_newlines(data_bytes), "Data error", data_file);
  std::string model_name = file_name(model_file);
  std::string data_name = file_name(data_file);
  auto folder = std::make_shared<ScratchDir>(std::vector<std::string>{model_name, data_name});
  std::string staged_model = folder->file(model_name);
  std::string staged_data = folder->file(data_name);
  // The bytes are staged as read; the newline conversion above serves only the check.
  platform::write_text_file(staged_model, model_bytes);
  platform::write_text_file(staged_data, data_bytes);

  auto feedback = settings.package.generative_feedback;
  const platform::GenaiContext context = provider_context(settings, false);
  std::optional<std::string> chosen_model = option(kwargs, "model_name");
  std::optional<std::string> chosen_provider = option(kwargs, "llm_provider");
  // The lambda captures `folder` though its body does not use it: this keeps the ScratchDir alive
  // until the worker is done with the staged paths, even after a time-out.
  return _run_in_thread(
      [feedback, folder, prompt, staged_model, staged_data, chosen_model, chosen_provider,
       context]() {
        return feedback(prompt, staged_model, staged_data, chosen_model, chosen_provider, context);
      },
      CallLimit{settings.call_timeout, "the feedback request"});
}

}  // namespace zelmar::mcp_servers
