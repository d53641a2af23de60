// `zelmar genai insight`: the whole road (generate into tmp, solve, explain, report) run as a
// child process against the fake provider, and the report's pieces on their own.
#include <gtest/gtest.h>
#include <unistd.h>

#include <ctime>
#include <set>

#include "genai_cli_fixture.hpp"
#include "shared_types/pytext.hpp"
#include "zelmar_cli/genai_insight.hpp"

namespace zelmar::genai_cli_testing {
namespace {

using genai_testing::gemini_answer;
using genai_testing::GEMINI_GENERATE;
using genai_testing::openai_answer;
using genai_testing::OPENAI_CHAT;
using genai_testing::pair_answer;
using genai_testing::ScriptedReply;
using genai_testing::sent_messages;

const std::string kFeedbackRequest =
    "Translate the following optimization solution into clear, non-technical language targeting "
    "a lay user. Include key findings and suggested next steps.\n\nSolution:\n";

std::string report(const std::string& prompt, const std::string& summary) {
  return "# GenAI Insight\n\n## Problem Description\n\n" + prompt + "\n\n## Insight\n\n" + summary +
         "\n";
}

// The file-name forms of the local times from `first` to `last`, whole seconds.
std::set<std::string> stamps_between(std::time_t first, std::time_t last) {
  std::set<std::string> out;
  for (std::time_t t = first; t <= last; ++t) {
    std::tm local{};
    ::localtime_r(&t, &local);
    char buffer[32];
    out.insert(
        std::string(buffer, std::strftime(buffer, sizeof buffer, "%Y-%m-%d_%H-%M-%S", &local)));
  }
  return out;
}

class InsightCommand : public GenaiCommand {
 protected:
  // The generated pair the run left in tmp: the one "gen_zelmar_<stamp><suffix>" pair, with the
  // stamp one of `stamps`. Fails the test when tmp holds anything else new.
  std::string generated_base(const std::set<std::string>& stamps, const std::string& suffix,
                             const std::set<std::string>& existing = {}) {
    std::vector<std::string> fresh;
    for (const std::string& f : files())
      if (!existing.count(f)) fresh.push_back(f);
    EXPECT_EQ(fresh.size(), 2u);
    if (fresh.size() != 2) return "";
    std::string base = fresh[0].substr(0, fresh[0].size() - 4);
    EXPECT_EQ(fresh[0], base + ".dat");
    EXPECT_EQ(fresh[1], base + ".mod");
    const std::string head = "tmp/gen_zelmar_";
    EXPECT_EQ(base.substr(0, head.size()), head);
    std::string stamp = base.substr(head.size(), base.size() - head.size() - suffix.size());
    EXPECT_TRUE(stamps.count(stamp)) << base;
    EXPECT_EQ(base.substr(base.size() - suffix.size()), suffix);
    return base;
  }
};

TEST_F(InsightCommand, PrintsTheReportAndKeepsTheGeneratedFiles) {
  const std::string prompt =
      "Plan f\xC3\xBCr die B\xC3\xA4"
      "ckerei \"today\"";
  const std::string summary = "You will earn 4.\n\nNext: check your costs.";
  fake.script_json(OPENAI_CHAT, openai_answer(pair_answer(kConstantModel, "// none\n")));
  fake.script_json(OPENAI_CHAT, openai_answer(summary));
  std::time_t before = std::time(nullptr);
  auto r = run({"genai", "insight", prompt});
  std::time_t after = std::time(nullptr);
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.err, "");
  // The prompt stands unchanged; the printed report ends with an empty line.
  EXPECT_EQ(r.out, report(prompt, summary) + "\n");

  std::string base = generated_base(stamps_between(before, after), "");
  EXPECT_EQ(read(base + ".mod"), kConstantModel);
  EXPECT_EQ(read(base + ".dat"), "// none\n");

  auto chats = fake.requests(OPENAI_CHAT);
  ASSERT_EQ(chats.size(), 2u);
  EXPECT_NE(sent_messages(chats[0]).back().find(prompt), std::string::npos);
  // The explanation is asked for the solution JSON, without the user's prompt.
  std::string question = sent_messages(chats[1]).back();
  EXPECT_NE(question.find(kFeedbackRequest + kConstantSolution), std::string::npos) << question;
  EXPECT_EQ(question.find("ckerei"), std::string::npos);
}

TEST_F(InsightCommand, UsesTheOptionsForBothCallsAndWritesTheReportFile) {
  fake.script_json(GEMINI_GENERATE, gemini_answer(pair_answer(kConstantModel, "")));
  fake.script_json(GEMINI_GENERATE, gemini_answer("Four is the best you can do."));
  write("report.md", "an earlier, longer report that must go away entirely");
  auto r = run({"genai", "insight", "p", "--provider", "google", "--llm-model", "gemini-x",
                "--iterations", "2", "--solver", "highs", "--out-file", "report.md"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(read("report.md"), report("p", "Four is the best you can do."));
  auto calls = fake.requests(GEMINI_GENERATE);
  ASSERT_EQ(calls.size(), 2u);
  for (const auto& call : calls) {
    EXPECT_EQ(call.path, "/v1beta/models/gemini-x:generateContent");
  }
  EXPECT_TRUE(fake.requests(OPENAI_CHAT).empty());

  // An empty --out-file names no file: refused before the provider is asked anything.
  r = run({"genai", "insight", "p", "--out-file", ""});
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "Error: --out-file needs a file name; it was given an empty one\n");
  EXPECT_TRUE(fake.requests(OPENAI_CHAT).empty());
}

TEST_F(InsightCommand, EachStageReportsItsOwnFailure) {
  struct Case {
    std::string name;
    std::vector<ScriptedReply> replies;
    int exit_code;
    std::string err;  // the whole line, or its start when `err_is_prefix`
    bool err_is_prefix;
    std::size_t requests;
    bool files_kept;
  };
  const std::string good = openai_answer(pair_answer(kConstantModel, "")).dump();
  const Case cases[] = {
      {"generation",
       {reply(500, R"({"error": "down for maintenance"})")},
       4,
       "Error during generation: openai: the provider failed (HTTP 500 from " +
           place("POST", "/v1/chat/completions") + "): down for maintenance\n",
       false,
       1,
       false},
      // The only round's model does not compile: generation ends without an error, the solve
      // fails, and no explanation is asked for.
      {"solve",
       {reply(200, openai_answer(pair_answer("int a = ;\nmaximize a;\n", "")).dump())},
       1,
       "Error solving generated model: ",
       true,
       1,
       true},
      {"feedback",
       {reply(200, good), reply(401, R"({"error": {"message": "bad key"}})")},
       4,
       "Error during feedback/translation: openai: the API key was refused (HTTP 401 from " +
           place("POST", "/v1/chat/completions") + "); check OPENAI_API_KEY\n",
       false,
       2,
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(dir_.file("tmp"));
    std::size_t before = fake.requests().size();
    for (const auto& reply : c.replies) fake.script(OPENAI_CHAT, reply);
    auto r = run({"genai", "insight", "p", "--iterations", "1"});
    EXPECT_EQ(r.exit_code, c.exit_code);
    EXPECT_EQ(r.out, "");
    if (c.err_is_prefix) {
      EXPECT_EQ(r.err.substr(0, c.err.size()), c.err) << r.err;
      // The compiler's message follows (it quotes the faulty line), ending in a line end.
      EXPECT_NE(r.err.find("int a = ;"), std::string::npos) << r.err;
      EXPECT_EQ(r.err.back(), '\n');
    } else {
      EXPECT_EQ(r.err, c.err);
    }
    EXPECT_EQ(fake.requests().size() - before, c.requests);
    EXPECT_TRUE(std::filesystem::is_directory(dir_.file("tmp")));
    EXPECT_EQ(files().size(), c.files_kept ? 2u : 0u);
  }
}

TEST_F(InsightCommand, SolvesWithTheGurobiBackEndWhenAskedTo) {
  fake.script_json(OPENAI_CHAT, openai_answer(pair_answer(kConstantModel, "")));
  fake.script_json(OPENAI_CHAT, openai_answer("Four."));
  auto r = run({"genai", "insight", "p", "--solver", "gurobi"});
  if (r.err.find("no Python 3 interpreter with gurobipy") != std::string::npos)
    GTEST_SKIP() << "gurobipy is not installed: " << r.err;
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, report("p", "Four.") + "\n");
  // The explanation is asked for Gurobi's result mapping: its statistics name Gurobi's counters.
  auto chats = fake.requests(OPENAI_CHAT);
  ASSERT_EQ(chats.size(), 2u);
  const std::string question = sent_messages(chats[1]).back();
  EXPECT_NE(question.find("\"objective_value\": 4.0"), std::string::npos) << question;
  EXPECT_NE(question.find("\"NodeCount\""), std::string::npos) << question;
  EXPECT_EQ(files().size(), 2u);
}

TEST_F(InsightCommand, TakesTheNextPairWhenEitherNameIsTaken) {
  // Only the data file of the plain pair exists, for every second the run may start in.
  std::time_t now = std::time(nullptr);
  std::set<std::string> stamps = stamps_between(now, now + 30);
  std::filesystem::create_directories(dir_.file("tmp"));
  std::set<std::string> existing;
  for (const std::string& s : stamps) {
    write("tmp/gen_zelmar_" + s + ".dat", "taken");
    existing.insert("tmp/gen_zelmar_" + s + ".dat");
  }
  fake.script_json(OPENAI_CHAT, openai_answer(pair_answer(kConstantModel, "")));
  fake.script_json(OPENAI_CHAT, openai_answer("ok"));
  auto r = run({"genai", "insight", "p"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  std::string base = generated_base(stamps, "_1", existing);
  EXPECT_EQ(read(base + ".mod"), kConstantModel);
  for (const std::string& s : stamps) EXPECT_EQ(read("tmp/gen_zelmar_" + s + ".dat"), "taken");
}

TEST_F(InsightCommand, ATmpThatIsAFileEndsTheProgramBeforeAnyRequest) {
  write("tmp", "a file, not a folder");
  auto r = run({"genai", "insight", "p"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.out, "");
  std::string tmp = (std::filesystem::canonical(dir_.path()) / "tmp").string();
  EXPECT_EQ(r.err, "zelmar: OSError: [Errno 17] File exists: '" + tmp + "'\n");
  EXPECT_TRUE(fake.requests().empty());
}

TEST(InsightSummary, ChoosesTheExplanationFromTheFeedback) {
  struct Case {
    Value feedback;
    std::string summary;
  };
  const Case cases[] = {
      {Value("Plain text, \"unquoted\".\n"), "Plain text, \"unquoted\".\n"},
      {Value::dict({{"feedback", "A"}, {"summary", "B"}}), "A"},
      {Value::dict({{"summary", "B"}, {"feedback", "A"}}), "A"},
      {Value::dict({{"feedback", ""}, {"summary", "B"}}), "B"},
      {Value::dict({{"feedback", Value()}, {"summary", "B"}}), "B"},
      // Entries that are not text are reported by their text form.
      {Value::dict({{"feedback", Value::list({"save", "rest"})}}), "['save', 'rest']"},
      {Value::dict({{"feedback", 42}}), "42"},
      {Value::dict({{"feedback", ""}, {"summary", Value::dict({{"k", 1.5}})}}), "{'k': 1.5}"},
      // Neither entry usable: the mapping's own JSON in its own key order, plain ASCII.
      {Value::dict({{"z", 1}, {"a", "caf\xC3\xA9"}, {"feedback", ""}}),
       "{\n  \"z\": 1,\n  \"a\": \"caf\\u00e9\",\n  \"feedback\": \"\"\n}"},
      {Value::dict(), "{}"},
      // Anything else: its text form.
      {Value::list({1, 2}), "[1, 2]"},
      {Value(), "None"},
      {Value(2.5), "2.5"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(py_repr(c.feedback));
    EXPECT_EQ(cli::insight_summary(c.feedback), c.summary);
  }
}

TEST(InsightReport, HasTheHeadingsPromptAndSummary) {
  EXPECT_EQ(cli::insight_report("Make bread.", "Bake 4 loaves."),
            "# GenAI Insight\n\n## Problem Description\n\nMake bread.\n\n## Insight\n\nBake 4 "
            "loaves.\n");
  EXPECT_EQ(cli::insight_feedback_prompt("{}"), kFeedbackRequest + "{}");
}

TEST(InsightTimestamp, FormatsTheLocalTime) {
  testing::EnvOverride tz("TZ", "UTC");
  ::tzset();
  struct Case {
    std::time_t when;
    std::string display, safe;
  };
  const Case cases[] = {{1741356309, "2025-03-07 14:05:09", "2025-03-07_14-05-09"},
                        {946684799, "1999-12-31 23:59:59", "1999-12-31_23-59-59"}};
  for (const auto& c : cases) {
    cli::InsightTimestamp ts = cli::insight_timestamp(c.when);
    EXPECT_EQ(ts.display_ts, c.display);
    EXPECT_EQ(ts.safe_ts, c.safe);
  }
}

TEST(FreeGeneratedPair, TakesTheFirstPairOfWhichNeitherNameExists) {
  struct Case {
    std::vector<std::string> taken;  // entries made before, by suffix and extension
    std::string expected;            // suffix of the pair chosen
  };
  const Case cases[] = {
      {{}, ""},
      {{".dat"}, "_1"},
      {{".mod"}, "_1"},
      {{".mod", ".dat", "_1.mod"}, "_2"},
      {{".mod", "_1.dat", "_2.mod", "_2.dat"}, "_3"},
      {{"_1.mod", "_1.dat"}, ""},
      // A folder, and a link to nothing, take a name as well.
      {{"dir:.mod"}, "_1"},
      {{"link:.dat"}, "_1"},
  };
  const std::string ts = "2025-03-07_14-05-09";
  for (const auto& c : cases) {
    testing::ScratchDir dir;
    std::string base = dir.file("gen_zelmar_" + ts);
    std::string taken_text;
    for (const std::string& t : c.taken) {
      taken_text += t + " ";
      if (t.rfind("dir:", 0) == 0) {
        std::filesystem::create_directory(base + t.substr(4));
      } else if (t.rfind("link:", 0) == 0) {
        ASSERT_EQ(::symlink(dir.file("nowhere").c_str(), (base + t.substr(5)).c_str()), 0);
      } else {
        genai_testing::write_file(base + t, "x");
      }
    }
    SCOPED_TRACE(taken_text);
    cli::GeneratedPair pair = cli::free_generated_pair(dir.path(), ts);
    EXPECT_EQ(pair.model_path, base + c.expected + ".mod");
    EXPECT_EQ(pair.data_path, base + c.expected + ".dat");
  }
}

}  // namespace
}  // namespace zelmar::genai_cli_testing
