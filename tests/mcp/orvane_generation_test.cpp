// The generative side of "Orvane MCP" in process, with the package's operations replaced by
// recorders: provider names, the language-model options, the iteration count, which generator
// runs with which arguments, the worker threads and their time limit, and what reaches the files.
#include "mcp_servers/orvane_generation.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

#include "mcp_servers/orvane_mcp.hpp"
#include "mcp_servers/worker_thread.hpp"
#include "platform/files/text_file.hpp"
#include "shared_types/errors.hpp"
#include "shared_types/pytext.hpp"
#include "solve_runner/test_support.hpp"

namespace zelmar::mcp_servers {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Runs f and returns the text of the E it throws, or of a type derived from E. Any other
// std::exception comes back with a prefix, so a test that expects the right text but gets the
// wrong type fails and shows what was really thrown. The handler for E has to stand first, since
// the std::exception one would catch it too.
template <class E, class F>
std::string error_of(F&& f) {
  try {
    f();
  } catch (const E& e) {
    return e.what();
  } catch (const std::exception& e) {
    return std::string("other error: ") + e.what();
  }
  return "no error";
}

// A worker's stand-in for a provider that hangs: it waits until the test lets it go, however long
// that is, so that a call's time limit is the only thing that can end the call before then.
struct Hang {
  // Atomic because the test thread sets it while the worker polls it. The tests hold a Hang by
  // shared_ptr, so it outlives a test body that ends before its worker does.
  std::atomic<bool> released{false};
  void wait() const {
    while (!released.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
};

// Waits (at most a minute: a bound on a hang) until no abandoned worker runs.
bool abandoned_workers_ended() {
  const auto until = Clock::now() + std::chrono::seconds(60);
  // The count belongs to the process, not to one call, so a worker left over from an earlier test
  // would be counted here as well. That is why the tests that abandon a worker wait here before
  // they end.
  while (abandoned_workers_running() > 0) {
    if (Clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

TEST(ProviderNames, NormalisedOrRefusedWithTheAcceptedNames) {
  struct Case {
    Value provider;
    const char* id;
  };
  // None and the empty string mean the default, openai. Otherwise case and surrounding white space
  // are dropped and gemini becomes google. The last entry begins with a no-break space in UTF-8,
  // so trimming has to know more than ASCII blanks.
  const Case cases[] = {{Value(), "openai"},
                        {Value(""), "openai"},
                        {Value("GOOGLE"), "google"},
                        {Value(" Gemini "), "google"},
                        {Value("ollama\n"), "ollama"},
                        {Value("OpenAI"), "openai"},
                        {Value("\xc2\xa0gemini"), "google"}};
  for (const Case& c : cases)
    EXPECT_EQ(_normalize_provider(c.provider), c.id) << py_repr(c.provider);
  // Three blanks are not an empty value: they are trimmed to nothing and refused instead of
  // falling back to openai. The message quotes the argument as it was given, blanks and letter
  // case included.
  EXPECT_EQ(error_of<ValueError>([] { _normalize_provider(Value("   ")); }),
            "Unsupported provider '   '. Expected one of: gemini, google, ollama, openai.");
  EXPECT_EQ(error_of<ValueError>([] { _normalize_provider(Value(" MistrAL ")); }),
            "Unsupported provider ' MistrAL '. Expected one of: gemini, google, ollama, openai.");
  EXPECT_EQ(error_of<TypeError>([] { _normalize_provider(Value(3)); }),
            "Argument 'provider' has incorrect type (expected str, got int)");
}

TEST(LanguageModelOptions, OnlyWhatWasGivenInOrder) {
  struct Case {
    Value model, provider;
    Value expected;
  };
  // An empty string counts as not given and leaves no entry. A model name of one blank is passed
  // on untouched, whereas a provider of one blank is refused below. The provider is stored in its
  // normalised form, so "gemini" arrives as "google".
  const Case cases[] = {
      {Value(), Value(), Value::dict()},
      {Value(""), Value(""), Value::dict()},
      {Value("gpt-5"), Value(), Value::dict({{"model_name", "gpt-5"}})},
      {Value(), Value("gemini"), Value::dict({{"llm_provider", "google"}})},
      {Value(" "), Value(), Value::dict({{"model_name", " "}})},
      {Value("m"), Value("Ollama"), Value::dict({{"model_name", "m"}, {"llm_provider", "ollama"}})},
  };
  for (const Case& c : cases) {
    Value got = _build_llm_kwargs(c.model, c.provider);
    // Comparing the printed forms also checks the order of the entries: model_name has to come
    // before llm_provider.
    EXPECT_EQ(py_repr(got), py_repr(c.expected));
  }
  EXPECT_EQ(error_of<ValueError>([] { _build_llm_kwargs(Value("gpt-5"), Value(" ")); }),
            "Unsupported provider ' '. Expected one of: gemini, google, ollama, openai.");
}

TEST(IterationCount, WholeCountsOnlyAndTheRangeIsChecked) {
  EXPECT_EQ(bind_iterations(Value(5)), 5);
  EXPECT_EQ(bind_iterations(Value(100)), 100);
  // JSON's 2.0 is the integer 2.
  EXPECT_EQ(bind_iterations(Value(2.0)), 2);
  // The start shared by the range errors; the tests append the number that the message should
  // name.
  const std::string range =
      "iterations must be between 1 and 100 (the number of generation rounds), not ";
  EXPECT_EQ(error_of<ValueError>([] { bind_iterations(Value(0)); }), range + "0");
  EXPECT_EQ(error_of<ValueError>([] { bind_iterations(Value(-4)); }), range + "-4");
  EXPECT_EQ(error_of<ValueError>([] { bind_iterations(Value(101)); }), range + "101");
  // 1e300 is a whole number but far too large for an int. The message names 101, the first count
  // above the range, in its place, so the expected text is the same as for 101 itself.
  EXPECT_EQ(error_of<ValueError>([] { bind_iterations(Value(1e300)); }), range + "101");
  // NaN and infinity have no integer value, so they fail before any range check, with two
  // different error types: ValueError for NaN and OverflowError for infinity, as in Python's
  // int().
  EXPECT_EQ(error_of<ValueError>([] { bind_iterations(Value(std::nan(""))); }),
            "cannot convert float NaN to integer");
  EXPECT_EQ(error_of<OverflowError>([] { bind_iterations(Value(HUGE_VAL)); }),
            "cannot convert float infinity to integer");
  // Neither a truth value nor a fraction is a count of rounds: no guess at 1 or at 2.
  const std::pair<Value, std::string> refused[] = {
      {Value("5"), "Argument 'iterations' has incorrect type (expected int, got str)"},
      {Value(true), "Argument 'iterations' has incorrect type (expected int, got bool)"},
      {Value(false), "Argument 'iterations' has incorrect type (expected int, got bool)"},
      {Value(1.5), "Argument 'iterations' must be a whole number of rounds, not 1.5"},
      {Value(2.9), "Argument 'iterations' must be a whole number of rounds, not 2.9"},
      {Value(0.5), "Argument 'iterations' must be a whole number of rounds, not 0.5"},
  };
  for (const auto& [value, message] : refused) {
    // A plain reference for the lambda to capture: before C++20 a structured binding such as value
    // cannot be captured.
    const Value& given = value;
    EXPECT_EQ(error_of<TypeError>([&] { bind_iterations(given); }), message) << py_repr(value);
  }
}

TEST(WorkerThread, ResultsErrorsAndTheTimeLimit) {
  std::thread::id caller = std::this_thread::get_id();
  std::thread::id ran_on;
  Value r = _run_in_thread(
      [&] {
        // Written on the worker and read by the test once the call has returned. A thread id that
        // was never set would differ from the caller's too, so it is the 42 that shows the
        // function ran.
        ran_on = std::this_thread::get_id();
        return Value(42);
      },
      CallLimit{5, "work"});
  EXPECT_EQ(r.as_int(), 42);
  EXPECT_NE(ran_on, caller);
  EXPECT_TRUE(_run_in_thread([] { return Value(); }, CallLimit{5, "work"}).is_none());
  // The worker's error comes back with its kind and text.
  EXPECT_EQ(error_of<SemanticError>([] {
              _run_in_thread([]() -> Value { throw SemanticError("bad"); }, {5, "w"});
            }),
            "bad");
  // Nested workers.
  EXPECT_EQ(_run_in_thread(
                [] {
                  // The outer worker blocks while it waits for the inner one, so the inner call
                  // needs a thread of its own. With a single shared worker the two would wait for
                  // each other until the limit of 5 s.
                  return _run_in_thread([] { return Value(7); }, {5, "in"});
                },
                {5, "out"})
                .as_int(),
            7);
  // Coroutines: the factory runs on the worker; a factory without a task is refused.
  std::thread::id factory_on;
  Value c = _run_coro_in_thread(
      [&] {
        factory_on = std::this_thread::get_id();
        // A deferred task runs only when somebody waits for it, and on the thread that waits. The
        // future therefore comes back unstarted, and the 42 exists only because the helper waited
        // for it.
        return std::async(std::launch::deferred, [] { return Value(42); });
      },
      {5, "w"});
  EXPECT_EQ(c.as_int(), 42);
  EXPECT_NE(factory_on, caller);
  // A default-constructed future has no shared state, so there is nothing to wait for. The helper
  // has to notice this and report it as a ValueError with a text of its own.
  EXPECT_EQ(error_of<ValueError>([] {
              _run_coro_in_thread([] { return std::future<Value>(); }, {5, "w"});
            }),
            "the factory returned no task to run");

  // A hung call ends with a time-out; the worker goes on detached and is counted until it ends.
  auto hang = std::make_shared<Hang>();
  // Shared with the worker, which goes on after the call has timed out. The lambda below copies
  // both pointers; references to locals of an abandoned call could dangle.
  auto finished = std::make_shared<std::atomic<bool>>(false);
  auto began = Clock::now();
  std::string timeout = error_of<CallTimeout>([&] {
    _run_in_thread(
        [hang, finished] {
          hang->wait();
          finished->store(true);
          return Value(1);
        },
        {0.1, "the slow thing"});
  });
  // Only the limit can have ended it (the worker still waits); the bound is on a hang.
  EXPECT_LT(std::chrono::duration<double>(Clock::now() - began).count(), 30);
  // The message is built from the two parts of the CallLimit: its text opens the sentence and its
  // seconds are printed as 0.1.
  EXPECT_EQ(timeout,
            "the slow thing did not finish within 0.1 s (the server's time limit, --timeout); the "
            "server no longer waits for it");
  // Exactly one, with no race: the worker cannot end before hang is released further down.
  EXPECT_EQ(abandoned_workers_running(), 1);
  // Meanwhile other calls run.
  EXPECT_EQ(_run_in_thread([] { return Value(3); }, {5, "w"}).as_int(), 3);
  // Still false, so the call that returned 3 was served while the hung worker was waiting, not
  // after it.
  EXPECT_FALSE(finished->load());
  hang->released.store(true);
  EXPECT_TRUE(abandoned_workers_ended());
  // The worker stores finished before it returns, so once it is no longer counted the flag must be
  // set. Abandoning a worker does not stop its function: it runs to its end.
  EXPECT_TRUE(finished->load());
  EXPECT_EQ(abandoned_workers_running(), 0);
}

// What a generator was called with.
struct GeneratorCall {
  std::string which;  // "sync" or "async"
  std::string prompt, model_file, data_file;
  int iterations = 0;
  // Empty when the generator was given no such argument. The asynchronous generator takes plain
  // strings, so its records hold a value in both.
  std::optional<std::string> model_name, llm_provider;
};

// Runs the generation code against recording generators. The lambdas made by settings() hold a
// pointer to the fixture and read its fields when they run, so a test may change model, data, fail
// or result_kind after it has built the settings. For the same reason a worker that was abandoned
// must end before the fixture is destroyed.
class Generation : public ::testing::Test {
 protected:
  // TMPDIR points to a folder of the fixture's own, so a test can check that no private folder was
  // left behind by finding it empty.
  Generation() : tmpdir("TMPDIR", tmp.path()), files(root.path()) {}

  // A package whose generators record their call and write `model`/`data` (when set).
  GenerationSettings settings(bool with_async) {
    GenerationSettings s;
    s.call_timeout = 5;
    auto write_pair = [this](const std::string& m, const std::string& d) {
      // An unset text leaves its file uncreated, which is how a test plays a generator that wrote
      // just one of the two.
      if (model) platform::write_text_file(m, *model);
      if (data) platform::write_text_file(d, *data);
    };
    s.package.generative_solve = [this, write_pair](const std::string& p, const std::string& m,
                                                    const std::string& d, int it, bool stats,
                                                    const std::optional<std::string>& name,
                                                    const std::optional<std::string>& provider,
                                                    const platform::GenaiContext&) {
      EXPECT_TRUE(stats);
      record({"sync", p, m, d, it, name, provider});
      write_pair(m, d);
      // Thrown after the files are written, so the caller has to deal with an error and partial
      // output together.
      if (fail) throw platform::ProviderError("openai: the provider failed");
      return result(m, d);
    };
    if (with_async)
      s.package.find_async_generator = [this, write_pair]() -> AsyncGenerator {
        // One of two ways to have no asynchronous generator: here the lookup throws, and without
        // with_async it returns an empty function. Both have to lead to the synchronous generator.
        if (lookup_fails) throw RuntimeError("the component does not load");
        return [this, write_pair](const std::string& p, const std::string& m, const std::string& d,
                                  const std::string& name, int it, bool stats,
                                  const std::string& provider, const platform::GenaiContext&) {
          EXPECT_TRUE(stats);
          // The body runs when the future is waited for, after this generator has returned. The
          // copying capture keeps the strings that came in as references alive until then.
          return std::async(std::launch::deferred, [=, this]() {
            record({"async", p, m, d, it, name, provider});
            write_pair(m, d);
            if (fail) throw platform::ProviderError("openai: the provider failed");
            return result(m, d);
          });
        };
      };
    else
      s.package.find_async_generator = [] { return AsyncGenerator(); };
    s.package = complete_package(s.package);
    return s;
  }

  // A dict result names the files the generator was handed, which are the private copies. A test
  // that finds the target paths in the statistics thus knows that they were rewritten. The other
  // kinds stand for a generator that returns something else.
  Value result(const std::string& m, const std::string& d) {
    if (result_kind == "none") return Value();
    if (result_kind == "list") return Value::list({1});
    return Value::dict({{"model_file", m}, {"data_file", d}, {"rounds", 1}});
  }

  void record(GeneratorCall call) {
    // The generators record from a worker thread. The tests read calls without the lock, so they
    // do it after a call has returned or while the worker is held back.
    std::lock_guard<std::mutex> lock(mutex);
    calls.push_back(std::move(call));
  }

  Value generate(const GenerationSettings& s, int iterations = 5, const Value& model_name = Value(),
                 const Value& provider = Value()) {
    return _generate_with_best_available_backend(s, files, "Make bread.", root.file("b.mod"),
                                                 root.file("b.dat"), iterations, model_name,
                                                 provider);
  }

  // Members are built in this order: tmp has to exist before tmpdir, which takes its path, and
  // root before files.
  testing::ScratchDir root;
  testing::ScratchDir tmp;
  testing::EnvOverride tmpdir;
  Workspace files;
  std::optional<std::string> model = std::string("model text\n");
  std::optional<std::string> data = std::string("data text\n");
  bool fail = false;
  bool lookup_fails = false;
  std::string result_kind = "dict";
  std::mutex mutex;
  std::vector<GeneratorCall> calls;
};

TEST_F(Generation, TheAsynchronousPathNamesEachProvidersOwnDefaultModel) {
  struct Case {
    Value model, provider;
    std::string model_name, llm_provider;
  };
  // The asynchronous generator needs a definite name, so a model that was not given, or is empty,
  // is filled in from the provider's default. A name that was given stays, whichever provider it
  // goes with.
  const Case cases[] = {
      {Value(), Value(), "gpt-5", "openai"},
      {Value(), Value("Gemini"), platform::DEFAULT_GEMINI_MODEL, "google"},
      {Value(), Value("ollama"), platform::DEFAULT_OLLAMA_MODEL, "ollama"},
      {Value(""), Value(""), "gpt-5", "openai"},
      {Value("my-model"), Value("ollama"), "my-model", "ollama"},
  };
  GenerationSettings s = settings(true);
  for (const Case& c : cases) {
    calls.clear();
    Value stats = generate(s, 3, c.model, c.provider);
    // Exactly one record: the synchronous generator did not run as well. It is an ASSERT because
    // the lines below index calls[0].
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].which, "async");
    EXPECT_EQ(calls[0].model_name, c.model_name);
    EXPECT_EQ(calls[0].llm_provider, c.llm_provider);
    EXPECT_EQ(calls[0].iterations, 3);
    EXPECT_EQ(calls[0].prompt, "Make bread.");
    // The generator wrote private copies; the targets got them and the statistics name them.
    EXPECT_NE(calls[0].model_file, root.file("b.mod"));
    // The private copy lies in another folder but keeps the target's file name.
    EXPECT_EQ(fs::path(calls[0].model_file).filename(), "b.mod");
    EXPECT_EQ(stats.get(Value("model_file")).as_str(), root.file("b.mod"));
    EXPECT_EQ(stats.get(Value("data_file")).as_str(), root.file("b.dat"));
    EXPECT_EQ(platform::read_text_file(root.file("b.mod")), "model text\n");
    EXPECT_EQ(platform::read_text_file(root.file("b.dat")), "data text\n");
  }
  EXPECT_TRUE(fs::is_empty(tmp.path()));
}

TEST_F(Generation, TheSynchronousPathPassesOnlyWhatWasGiven) {
  // The first round has a lookup that finds nothing, the second one that throws; settings(true) is
  // needed there to install the throwing lookup.
  for (bool lookup_raises : {false, true}) {
    lookup_fails = lookup_raises;
    GenerationSettings s = settings(lookup_raises);
    calls.clear();
    generate(s);
    generate(s, 1, Value(), Value("ollama"));
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].which, "sync");
    EXPECT_EQ(calls[0].iterations, 5);
    EXPECT_EQ(calls[0].model_name, std::nullopt);
    EXPECT_EQ(calls[0].llm_provider, std::nullopt);
    // No default is filled in here, unlike on the asynchronous path: with just a provider given,
    // the model name stays empty and the choice is left to the generator.
    EXPECT_EQ(calls[1].model_name, std::nullopt);
    EXPECT_EQ(calls[1].llm_provider, "ollama");
  }
  // An unsupported provider stops the call before any generator.
  calls.clear();
  EXPECT_THROW(generate(settings(true), 5, Value(), Value("nope")), ValueError);
  EXPECT_TRUE(calls.empty());
}

TEST_F(Generation, ResultsOfTheWrongKindFailuresAndTimeOuts) {
  GenerationSettings s = settings(false);
  // A result of None is handed back as it is, whereas a list is refused with a TypeError.
  result_kind = "none";
  EXPECT_TRUE(generate(s).is_none());
  result_kind = "list";
  EXPECT_EQ(error_of<TypeError>([&] { generate(s); }), "Expected dict, got list");
  // The files were written all the same.
  EXPECT_TRUE(fs::exists(root.file("b.mod")));
  // Both targets are removed so that the existence checks of the next steps cannot be met by files
  // from this one.
  fs::remove(root.file("b.mod"));
  fs::remove(root.file("b.dat"));

  // A generator that fails after writing the model only: the model reaches its target, the
  // error the caller.
  result_kind = "dict";
  fail = true;
  data.reset();
  // This goes through the asynchronous path: the error is thrown inside the deferred task and has
  // to cross the future and the worker with its type and text intact.
  EXPECT_EQ(error_of<platform::ProviderError>([&] { generate(settings(true)); }),
            "openai: the provider failed");
  EXPECT_EQ(platform::read_text_file(root.file("b.mod")), "model text\n");
  EXPECT_FALSE(fs::exists(root.file("b.dat")));
  fs::remove(root.file("b.mod"));

  // A generator that passes the time limit: nothing it writes later reaches the targets, and its
  // private folder goes when it ends.
  fail = false;
  data = "data text\n";
  GenerationSettings slow = settings(false);
  slow.call_timeout = 0.2;
  // Copied before the member is replaced. The wrapper calls this copy; if it called the member it
  // would call itself.
  auto inner = slow.package.generative_solve;
  auto hang = std::make_shared<Hang>();
  slow.package.generative_solve = [inner, hang](auto&&... args) {
    hang->wait();
    return inner(args...);
  };
  EXPECT_THROW(generate(slow), CallTimeout);
  // The three are the None, the list and the failing calls. Reading without the lock is sound
  // here, as the worker is still held in hang->wait() and cannot record.
  EXPECT_EQ(calls.size(), 3u);  // it has not run yet
  hang->released.store(true);
  // The checks below mean something only once the late generator has written its files and ended;
  // before that the targets would be missing in any case. The worker also uses the fixture, so the
  // test must not end ahead of it.
  EXPECT_TRUE(abandoned_workers_ended());
  EXPECT_EQ(calls.size(), 4u);  // it did run, late
  EXPECT_FALSE(fs::exists(root.file("b.mod")));
  EXPECT_FALSE(fs::exists(root.file("b.dat")));
  EXPECT_TRUE(fs::is_empty(tmp.path()));
}

TEST_F(Generation, FeedbackReadsPrivateCopiesOfTheWorkspaceFiles) {
  GenerationSettings s = settings(false);
  std::vector<std::string> seen;
  s.package.generative_feedback = [&](const std::string& prompt, const std::string& m,
                                      const std::string& d, const std::optional<std::string>& name,
                                      const std::optional<std::string>& provider,
                                      const platform::GenaiContext&) {
    // The files are read here, inside the call, because the private copies are gone once it
    // returns. An option that was not passed shows as "-".
    seen = {prompt,
            m,
            platform::read_text_file(m),
            platform::read_text_file(d),
            name.value_or("-"),
            provider.value_or("-")};
    return Value::dict({{"feedback", "fine"}, {"score", 3}});
  };
  std::ofstream(root.file("q.mod")) << "the model\n";
  std::ofstream(root.file("q.dat")) << "the data\n";
  // One path is relative to the workspace root and the other absolute; both forms have to reach
  // the same kind of private copy.
  Value answer = _ask_for_feedback(s, files, "Is it right?", "q.mod", root.file("q.dat"), Value(),
                                   Value("gemini"));
  EXPECT_EQ(py_repr(answer), "{'feedback': 'fine', 'score': 3}");
  ASSERT_EQ(seen.size(), 6u);
  EXPECT_EQ(seen[0], "Is it right?");
  EXPECT_NE(seen[1], root.file("q.mod"));
  EXPECT_EQ(fs::path(seen[1]).filename(), "q.mod");
  EXPECT_EQ(seen[2], "the model\n");
  EXPECT_EQ(seen[3], "the data\n");
  EXPECT_EQ(seen[4], "-");
  EXPECT_EQ(seen[5], "google");
  EXPECT_TRUE(fs::is_empty(tmp.path()));
}

TEST(ProviderListing, TheEnumerationInItsOrderOrTheFixedList) {
  GenerativePackage p;
  // The names are listed as they come: unknown ones and duplicates stay. An empty enumeration
  // gives an empty list too; the fixed list steps in when the enumeration throws, as in the third
  // case.
  p.provider_values = [] {
    return std::vector<std::string>{"openai", "google", "ollama", "x", "x"};
  };
  EXPECT_EQ(py_repr(list_providers(p)), "['openai', 'google', 'ollama', 'x', 'x']");
  p.provider_values = [] { return std::vector<std::string>{}; };
  EXPECT_EQ(py_repr(list_providers(p)), "[]");
  p.provider_values = []() -> std::vector<std::string> { throw AttributeError("value"); };
  EXPECT_EQ(py_repr(list_providers(p)), "['openai', 'google', 'ollama']");
  EXPECT_EQ(py_repr(list_providers(complete_package({}))), "['openai', 'google', 'ollama']");
}

TEST(ModelListing, TheListerOfTheProviderWithThePrefixOnlyWhenGiven) {
  std::vector<std::string> calls;
  GenerationSettings s;
  // Makes a lister that notes its name and the prefix it got. The prefix is put in quotes, so a
  // blank one ("gemini:' '") can be told from none at all ("gemini:none").
  auto lister = [&calls](const char* name) {
    return [&calls, name](const std::optional<std::string>& prefix, const platform::GenaiContext&) {
      calls.push_back(std::string(name) + ":" + (prefix ? "'" + *prefix + "'" : "none"));
      return std::vector<std::string>{std::string(name) + "-1"};
    };
  };
  s.package.list_openai_models = lister("openai");
  s.package.list_gemini_models = lister("gemini");
  s.package.list_ollama_models = lister("ollama");
  EXPECT_EQ(py_repr(list_models(s)), "['openai-1']");
  // An empty prefix counts as not given, so it is recorded as "openai:none". The blank prefix in
  // the next call is passed on as it is, while that call's provider is trimmed and lower-cased.
  list_models(s, Value(), Value(""));
  list_models(s, Value(" Gemini "), Value(" "));
  list_models(s, Value("ollama"), Value("Ll"));
  EXPECT_EQ(calls,
            (std::vector<std::string>{"openai:none", "openai:none", "gemini:' '", "ollama:'Ll'"}));
  EXPECT_THROW(list_models(s, Value("  ")), ValueError);
  s.package.list_ollama_models = [](const std::optional<std::string>&,
                                    const platform::GenaiContext&) -> std::vector<std::string> {
    throw platform::ProviderError("ollama: cannot reach it");
  };
  EXPECT_EQ(error_of<platform::ProviderError>([&] { list_models(s, Value("ollama")); }),
            "ollama: cannot reach it");
  // Still the four from above: the refused provider reached no lister, and the throwing one that
  // replaced the ollama lister records nothing.
  EXPECT_EQ(calls.size(), 4u);
}

}  // namespace
}  // namespace zelmar::mcp_servers
