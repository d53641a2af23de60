// Generation with the compile-and-correct loop, feedback, and the deferred task of the
// asynchronous backend, against the fake provider.
#include <gtest/gtest.h>

#include <thread>

#include "genai_fixture.hpp"
#include "platform/genai/brastel.hpp"
#include "shared_types/pytext.hpp"

namespace zelmar::genai_testing {
namespace {

using platform::GenaiContext;

// The declaration lacks its semicolon, so `x` stands right before the newline. FakeCompiler
// searches for exactly that pair of characters, and the real compiler must reject this text too.
const std::string kBadModel = "dvar float+ x\nmaximize x;\n";
// Every `x` here is followed by a semicolon or a space, so "x\n" does not occur and FakeCompiler
// accepts it. The value of `cap` is left to the data file.
const std::string kGoodModel =
    "float cap = ...;\ndvar float+ x;\nmaximize x;\nsubject to {\n  x <= cap;\n}\n";
const std::string kData = "cap = 4;\n";
// The single quotes inside matter: they make py_repr wrap the message in double quotes, which the
// expected text of the first test relies on.
const std::string kBadMessage = "line 2, column 1: expected ';' after the declaration of 'x'";

// A compiler that refuses any model holding "x\n" without a semicolon, and records what it saw.
struct FakeCompiler {
  // Pairs in the order of the checks. A pair is stored before the verdict, so refused ones are
  // here as well.
  std::vector<std::pair<std::string, std::string>> seen;
  // The calling thread of each check, at the same index as its pair in `seen`.
  std::vector<std::thread::id> threads;
  // The returned closure keeps `this`, so the FakeCompiler has to outlive every context and
  // deferred task that holds the check.
  platform::CompileCheck check() {
    return [this](const std::string& mod, const std::string& dat) {
      seen.emplace_back(mod, dat);
      threads.push_back(std::this_thread::get_id());
      // Throwing is how a check says no; returning normally means the pair compiles.
      if (mod.find("x\n") != std::string::npos) throw SemanticError(kBadMessage, 2);
    };
  }
};

class GenerationTest : public GenaiTest {};

TEST_F(GenerationTest, FirstPairFailsSecondCompilesForEachProvider) {
  for (const ProviderCase& pc : provider_cases()) {
    SCOPED_TRACE(pc.id);
    FakeProvider local;  // a fresh record per provider
    // These replace the addresses that SetUp chose, while EnvGuard still restores the values from
    // before SetUp. OLLAMA_HOST gets a full origin here but a bare host and port in SetUp, so both
    // spellings are exercised.
    env.set("OPENAI_BASE_URL", local.origin() + "/v1");
    env.set("GEMINI_BASE_URL", local.origin() + "/v1beta");
    env.set("OLLAMA_HOST", local.origin());
    // The empty finish reason lets the provider's answer function fill in its own normal one,
    // "STOP" for Gemini and "stop" for the other two.
    local.script_json(pc.chat_route, pc.answer(pair_answer(kBadModel, kData), ""));
    local.script_json(pc.chat_route, pc.answer(pair_answer(kGoodModel, kData), ""));
    FakeCompiler compiler;
    std::string mod = dir.file(pc.id + ".mod"), dat = dir.file(pc.id + ".dat");

    // Five rounds are allowed but only two replies are queued. If the loop did not stop at the
    // first pair that compiles, its third request would get the fake's 500.
    Value stats = platform::generative_solve("Maximise x up to a capacity of 4.", mod, dat, 5, true,
                                             std::nullopt, pc.id, context(compiler.check()));

    // Statistics: two rounds, the last pair compiled, the one error met.
    ASSERT_TRUE(stats.is_dict());
    EXPECT_EQ(stats.at("provider"), Value(pc.id));
    EXPECT_EQ(stats.at("model"), Value(pc.default_model));
    EXPECT_EQ(stats.at("iterations"), Value(5));
    EXPECT_EQ(stats.at("rounds"), Value(2));
    EXPECT_EQ(stats.at("compiled"), Value(true));
    // One entry although there were two rounds: the round that compiled adds none. The error text
    // is the exception's kind, a colon and its message.
    EXPECT_EQ(py_repr(stats.at("errors")),
              "[{'round': 1, 'error': \"SemanticError: " + kBadMessage + "\"}]");
    ASSERT_TRUE(stats.at("seconds").is_float());
    EXPECT_GE(stats.at("seconds").as_float(), 0.0);
    EXPECT_LT(stats.at("seconds").as_float(), 30.0);
    EXPECT_EQ(stats.at("model_file"), Value(mod));
    EXPECT_EQ(stats.at("data_file"), Value(dat));

    // The files hold the second pair; the compiler saw both pairs in order.
    EXPECT_EQ(read_file(mod), kGoodModel);
    EXPECT_EQ(read_file(dat), kData);
    // An ASSERT, because the indexing below would run past the end of a shorter vector.
    ASSERT_EQ(compiler.seen.size(), 2u);
    EXPECT_EQ(compiler.seen[0], std::make_pair(kBadModel, kData));
    EXPECT_EQ(compiler.seen[1], std::make_pair(kGoodModel, kData));

    // Round 1: instructions with the grammar, then the prompt. Round 2: the conversation so far,
    // the model's first answer and the compiler's message.
    auto chats = local.requests(pc.chat_route);
    ASSERT_EQ(chats.size(), 2u);
    auto first = sent_messages(chats[0]);
    ASSERT_EQ(first.size(), 2u);
    EXPECT_NE(first[0].find("system: "), std::string::npos);
    EXPECT_NE(first[0].find("GRAMMAR DOCUMENT: model ::= declaration* ;"), std::string::npos);
    EXPECT_NE(first[0].find("```mod"), std::string::npos);
    EXPECT_EQ(first[1],
              "user: Write a model file and a data file for this problem:\n\n"
              "Maximise x up to a capacity of 4.");
    auto second = sent_messages(chats[1]);
    ASSERT_EQ(second.size(), 4u);
    // Each request has to carry the whole conversation again, so the second one opens with the
    // same two messages as the first.
    EXPECT_EQ(second[0], first[0]);
    EXPECT_EQ(second[1], first[1]);
    EXPECT_EQ(second[2], "assistant: " + pair_answer(kBadModel, kData));
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    // The wording after the blank line is left free.
    EXPECT_EQ(second[3].rfind("user: The compiler rejected the pair you gave:\n\nSemanticError: " +
                                  kBadMessage + "\n\n",
                              0),
              0u);
    // Gemini takes the model name in the URL, and the fake's route key leaves it out, so the
    // recorded path is what shows it. The other two carry it in the body.
    if (pc.id == "google") {
      EXPECT_EQ(chats[0].path, "/v1beta/models/gemini-2.5-flash:generateContent");
    } else {
      EXPECT_EQ(chats[0].json_body()["model"], pc.default_model);
    }
    if (pc.id == "ollama") {
      // Ollama streams its reply in pieces unless told not to, while the fake answers with one
      // JSON object.
      EXPECT_EQ(chats[0].json_body()["stream"], false);
    }
  }
}

TEST_F(GenerationTest, RoundLimitAndStatisticsSwitch) {
  struct Case {
    int iterations;
    bool return_statistics;
    int rounds;  // rounds the fake is asked for
  };
  // Limits of 0 and -2 still give one round, so the count is never below one. The statistics
  // nevertheless report the limit as it was passed, -2 for example.
  const std::vector<Case> cases = {
      {3, true, 3}, {1, true, 1}, {0, true, 1}, {-2, true, 1}, {2, false, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.iterations);
    FakeProvider local;
    env.set("OPENAI_BASE_URL", local.origin() + "/v1");
    // Four replies exceed the largest case of three rounds, so one round too many would show up as
    // a wrong count and not as a 500. The names y1 to y4 tell which round wrote the file.
    for (int r = 1; r <= 4; ++r) {
      local.script_json(
          OPENAI_CHAT,
          openai_answer(pair_answer("dvar int y" + std::to_string(r) + "\n", ""), "stop"));
    }
    int checks = 0;
    // Refuses every pair, so nothing but the round limit can end the loop. `checks` is captured by
    // reference to count the calls.
    platform::CompileCheck never = [&](const std::string&, const std::string&) {
      ++checks;
      throw SemanticError("line 1, column 1: unexpected end of the model");
    };
    std::string mod = dir.file("m.mod"), dat = dir.file("m.dat");
    Value stats = platform::generative_solve("p", mod, dat, c.iterations, c.return_statistics,
                                             "gpt-4o", std::nullopt, context(never));
    EXPECT_EQ(local.requests(OPENAI_CHAT).size(), static_cast<std::size_t>(c.rounds));
    EXPECT_EQ(checks, c.rounds);
    // The files hold the last pair; an empty data block gives an empty data file.
    EXPECT_EQ(read_file(mod), "dvar int y" + std::to_string(c.rounds) + "\n");
    EXPECT_EQ(read_file(dat), "");
    // With the switch off the call returns None, so there is nothing further to compare. The files
    // and the request count were checked above for this case too.
    if (!c.return_statistics) {
      EXPECT_TRUE(stats.is_none());
      continue;
    }
    EXPECT_EQ(stats.at("rounds"), Value(c.rounds));
    EXPECT_EQ(stats.at("iterations"), Value(c.iterations));
    // Running out of rounds is not an exception: the call returns normally and reports it here.
    EXPECT_EQ(stats.at("compiled"), Value(false));
    EXPECT_EQ(stats.at("model"), Value("gpt-4o"));
    EXPECT_EQ(stats.at("provider"), Value("openai"));
    // The last round's error is listed as well, even though no request follows to send it back.
    // With three rounds, index 2 holds round 3.
    ASSERT_EQ(stats.at("errors").size(), static_cast<std::size_t>(c.rounds));
    EXPECT_EQ(stats.at("errors")[c.rounds - 1].at("round"), Value(c.rounds));
  }
}

TEST_F(GenerationTest, CompilerErrorsOfEveryKindAreFedBack) {
  // Not only SemanticError: any of the compiler's Python-kind errors means "does not compile".
  fake.script_json(OPENAI_CHAT, openai_answer(pair_answer(kGoodModel, kData)));
  fake.script_json(OPENAI_CHAT, openai_answer(pair_answer(kGoodModel, kData)));
  int calls = 0;
  platform::CompileCheck check = [&](const std::string&, const std::string&) {
    // Both queued answers are the same good pair, so the verdict depends on the call count alone:
    // the first call throws, the second accepts.
    if (++calls == 1) throw NotImplementedError("sqrt in a constraint");
  };
  // With neither a model nor a provider named, the request must land on the OpenAI route, the only
  // one scripted.
  Value stats = platform::generative_solve("p", dir.file("a.mod"), dir.file("a.dat"), 5, true,
                                           std::nullopt, std::nullopt, context(check));
  // This message has no quote in it, so py_repr uses single quotes, unlike in the test of the bad
  // model.
  EXPECT_EQ(py_repr(stats.at("errors")),
            "[{'round': 1, 'error': 'NotImplementedError: sqrt in a constraint'}]");
  EXPECT_EQ(stats.at("rounds"), Value(2));
}

TEST_F(GenerationTest, FeedbackForEachProvider) {
  std::string mod = dir.file("plant.mod"), dat = dir.file("plant.dat");
  // Written once, ahead of the loop: each provider's turn has to find the same text in both files.
  write_file(mod, kGoodModel);
  write_file(dat, kData);
  for (const ProviderCase& pc : provider_cases()) {
    SCOPED_TRACE(pc.id);
    FakeProvider local;
    env.set("OPENAI_BASE_URL", local.origin() + "/v1");
    env.set("GEMINI_BASE_URL", local.origin() + "/v1beta");
    env.set("OLLAMA_HOST", local.origin());
    local.script_json(pc.chat_route, pc.answer("The capacity binds: x = 4.\n", ""));
    Value answer = platform::generative_feedback("Is the capacity binding?", mod, dat, "my-model",
                                                 pc.id, context());
    // The answer comes back verbatim, with its final newline.
    EXPECT_EQ(answer, Value("The capacity binds: x = 4.\n"));
    auto chats = local.requests(pc.chat_route);
    ASSERT_EQ(chats.size(), 1u);
    auto sent = sent_messages(chats[0]);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_NE(sent[0].find("GRAMMAR DOCUMENT"), std::string::npos);
    // The prompt shows the bare file name, not the directory. Both texts end in a newline, which
    // puts each closing fence on a line of its own.
    EXPECT_EQ(sent[1], "user: Is the capacity binding?\n\nModel file (plant.mod):\n```mod\n" +
                           kGoodModel + "```\n\nData file (plant.dat):\n```dat\n" + kData + "```");
    if (pc.id == "google") {
      EXPECT_EQ(chats[0].path, "/v1beta/models/my-model:generateContent");
    } else {
      EXPECT_EQ(chats[0].json_body()["model"], "my-model");
    }
  }
}

TEST_F(GenerationTest, FeedbackOnMissingFile) {
  // The model file exists, so the error can only be about the data file.
  std::string mod = dir.file("here.mod");
  write_file(mod, kGoodModel);
  try {
    platform::generative_feedback("q", mod, dir.file("absent.dat"), std::nullopt, std::nullopt,
                                  context());
    FAIL();
  } catch (const FileNotFoundError& e) {
    // The text follows Python's message for this error, errno and quoted path included.
    EXPECT_EQ(std::string(e.what()),
              "[Errno 2] No such file or directory: '" + dir.file("absent.dat") + "'");
  }
  // Both files have to be read before the provider is contacted; a missing one costs no request.
  EXPECT_TRUE(fake.requests().empty());
}

TEST_F(GenerationTest, UnknownProviderIdIsRefusedBeforeAnyWork) {
  std::string mod = dir.file("u.mod");
  try {
    // The id of Google's provider is "google"; "gemini" is close but not accepted.
    platform::generative_solve("p", mod, dir.file("u.dat"), 5, true, std::nullopt, "gemini",
                               context());
    FAIL();
  } catch (const ValueError& e) {
    EXPECT_EQ(std::string(e.what()), "'gemini' is not a valid LLMProvider");
  }
  EXPECT_TRUE(fake.requests().empty());
  EXPECT_FALSE(fs::exists(mod));
}

TEST_F(GenerationTest, AsyncBackendIsDeferredAndRunsOnTheWaitingThread) {
  fake.script_json(OLLAMA_CHAT, ollama_answer(pair_answer(kGoodModel, kData)));
  FakeCompiler compiler;
  std::string mod = dir.file("b.mod"), dat = dir.file("b.dat");
  // The task keeps the check that points into `compiler`, so `compiler` must live until the task
  // has run.
  std::future<Value> task = platform::brastel::generative_solve_async(
      "p", mod, dat, "qwen2.5", 4, true, "ollama", context(compiler.check()));
  // Nothing has run yet.
  EXPECT_TRUE(fake.requests().empty());
  EXPECT_FALSE(fs::exists(mod));
  // A zero wait on a deferred future returns at once and does not start the work, so the test can
  // ask without disturbing what it measures.
  EXPECT_EQ(task.wait_for(std::chrono::seconds(0)), std::future_status::deferred);

  Value stats;
  std::thread::id worker;
  // The first get() runs the whole generation on its own thread. `stats` and `worker` are read
  // only after the join, so they need no lock.
  std::thread t([&] {
    worker = std::this_thread::get_id();
    stats = task.get();
  });
  t.join();
  ASSERT_EQ(compiler.threads.size(), 1u);
  EXPECT_EQ(compiler.threads[0], worker);
  EXPECT_EQ(stats.at("model"), Value("qwen2.5"));
  EXPECT_EQ(stats.at("provider"), Value("ollama"));
  EXPECT_EQ(stats.at("iterations"), Value(4));
  EXPECT_EQ(stats.at("rounds"), Value(1));
  EXPECT_EQ(stats.at("compiled"), Value(true));
  EXPECT_EQ(read_file(mod), kGoodModel);
}

TEST_F(GenerationTest, AsyncBackendRaisesFromGet) {
  // A 503 with an error body. Creating the task does not throw, as the request is made only inside
  // get().
  fake.script_json(OPENAI_CHAT, json{{"error", {{"message", "overloaded"}}}}, 503);
  std::future<Value> task = platform::brastel::generative_solve_async(
      "p", dir.file("c.mod"), dir.file("c.dat"), "gpt-5", 5, true, "openai", context());
  EXPECT_THROW(task.get(), platform::ProviderError);
}

// The same two rounds through our real compiler (the default check).
TEST_F(GenerationTest, TwoRoundsWithTheRealCompiler) {
  fake.script_json(OPENAI_CHAT, openai_answer(pair_answer(kBadModel, kData)));
  fake.script_json(OPENAI_CHAT, openai_answer(pair_answer(kGoodModel, kData)));
  GenaiContext c = context();
  // A null check selects the real compiler, which makes this test depend on kBadModel and
  // kGoodModel being judged by the actual grammar.
  c.compile_check = nullptr;
  std::string mod = dir.file("r.mod"), dat = dir.file("r.dat");
  Value stats = platform::generative_solve("p", mod, dat, 5, true, std::nullopt, std::nullopt, c);
  EXPECT_EQ(stats.at("rounds"), Value(2));
  EXPECT_EQ(stats.at("compiled"), Value(true));
  ASSERT_EQ(stats.at("errors").size(), 1u);
  // Only the kind is compared, since the rest of the message is the real compiler's own wording.
  EXPECT_EQ(stats.at("errors")[0].at("error").as_str().rfind("SemanticError: ", 0), 0u);
  EXPECT_EQ(read_file(mod), kGoodModel);
  EXPECT_EQ(read_file(dat), kData);
}

}  // namespace
}  // namespace zelmar::genai_testing
