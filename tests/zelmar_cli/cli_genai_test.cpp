// `zelmar genai list-models`, `list-methods`, `generate` and `ask`, run as a child process against
// the fake provider: outputs, files, exit codes, provider errors, and keys that never show.
#include <gtest/gtest.h>

#include <regex>

#include "genai_cli_fixture.hpp"
#include "support/python_json.hpp"

namespace zelmar::genai_cli_testing {
namespace {

using genai_testing::gemini_answer;
using genai_testing::GEMINI_GENERATE;
using genai_testing::GEMINI_MODELS;
using genai_testing::ollama_answer;
using genai_testing::OLLAMA_CHAT;
using genai_testing::OLLAMA_TAGS;
using genai_testing::openai_answer;
using genai_testing::OPENAI_CHAT;
using genai_testing::OPENAI_MODELS;
using genai_testing::pair_answer;
using genai_testing::ScriptedReply;
using ::zelmar::testing::python_json;

// Builds the label SCOPED_TRACE prints for a failing table case. The quotes keep an empty argument
// visible: a last argument of "" shows as ''. Quotes inside an argument are not escaped, so the
// text is for reading, not for pasting into a shell.
std::string describe(const std::vector<std::string>& argv) {
  std::string s = "zelmar";
  for (const auto& a : argv) s += " '" + a + "'";
  return s;
}

// The ids are deliberately unsorted, and the expected output repeats this order, so a listing that
// sorted its names would fail. Two of the three begin with "gpt", which gives the prefix filter
// something to drop.
const json kOpenAIModels = {
    {"object", "list"},
    {"data", json::array({{{"id", "gpt-5"}}, {{"id", "o3"}}, {{"id", "gpt-4o-mini"}}})}};
// The expected listings drop the leading "models/" and leave out the entry whose methods lack
// generateContent. The prefix is compared with the shortened name: "gemini-2.0" selects
// "models/gemini-2.0-pro".
const json kGeminiModels = {
    {"models",
     json::array({{{"name", "models/gemini-2.5-flash"},
                   {"supportedGenerationMethods", json::array({"generateContent", "countTokens"})}},
                  {{"name", "models/text-embedding-004"},
                   {"supportedGenerationMethods", json::array({"embedContent"})}},
                  {{"name", "models/gemini-2.0-pro"},
                   {"supportedGenerationMethods", json::array({"generateContent"})}}})}};
// The part after the colon belongs to the name and is printed with it.
const json kOllamaTags = {
    {"models", json::array({{{"name", "llama3.1:latest"}}, {{"name", "qwen2.5:7b"}}})}};

TEST_F(GenaiCommand, ListModelsPrintsOneNamePerLine) {
  struct Case {
    std::vector<std::string> argv;
    std::string route;
    json reply;
    std::string out;
  };
  // Cases that name no provider expect the OpenAI route, which fixes openai as the default. The
  // prefix match is case-sensitive: "GPT" finds none of the "gpt-" names.
  const Case cases[] = {
      {{"genai", "list-models"}, OPENAI_MODELS, kOpenAIModels, "gpt-5\no3\ngpt-4o-mini\n"},
      {{"genai", "list-models", "openai", "--prefix", "gpt"},
       OPENAI_MODELS,
       kOpenAIModels,
       "gpt-5\ngpt-4o-mini\n"},
      // An empty prefix counts as none.
      {{"genai", "list-models", "--prefix", ""},
       OPENAI_MODELS,
       kOpenAIModels,
       "gpt-5\no3\ngpt-4o-mini\n"},
      {{"genai", "list-models", "google"},
       GEMINI_MODELS,
       kGeminiModels,
       "gemini-2.5-flash\ngemini-2.0-pro\n"},
      {{"genai", "list-models", "google", "--prefix", "gemini-2.0"},
       GEMINI_MODELS,
       kGeminiModels,
       "gemini-2.0-pro\n"},
      {{"genai", "list-models", "ollama"},
       OLLAMA_TAGS,
       kOllamaTags,
       "llama3.1:latest\nqwen2.5:7b\n"},
      // A prefix nothing starts with, and a provider with no models: one empty line.
      {{"genai", "list-models", "openai", "--prefix", "GPT"}, OPENAI_MODELS, kOpenAIModels, "\n"},
      {{"genai", "list-models", "ollama"}, OLLAMA_TAGS, {{"models", json::array()}}, "\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(describe(c.argv));
    // The fake provider keeps its record across the loop and several cases share a route, so each
    // run is measured against the count taken just before it.
    std::size_t before = fake.requests(c.route).size();
    fake.script_json(c.route, c.reply);
    auto r = run(c.argv);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(fake.requests(c.route).size(), before + 1);
  }
  // The check inside the loop sees one route at a time. This total also catches a request sent to
  // some other route: with one request per case, the sum has to equal the size of the table.
  EXPECT_EQ(fake.requests().size(), std::size(cases));
}

TEST_F(GenaiCommand, ListModelsReportsProviderFailuresWithExitCodeThree) {
  struct Case {
    std::vector<std::string> argv;
    std::string route;
    ScriptedReply reply;
    // Extra environment variables for this one run. The last case sets GEMINI_API_KEY to an empty
    // value, and the expected message treats that the same as a key that is not set.
    std::vector<std::pair<std::string, std::string>> env;
    std::string err;
  };
  // The line already names the provider after "for", so the provider id that starts the same kind
  // of message in the generate tests ("openai: rate limit...") is not repeated here. For a 401 the
  // provider's own words are left out and the variable to check is named instead; for 429 and 500
  // they are quoted.
  const Case cases[] = {
      {{"genai", "list-models"},
       OPENAI_MODELS,
       reply(401, R"({"error": {"message": "Incorrect API key provided"}})"),
       {},
       "Error listing models for openai: the API key was refused (HTTP 401 from " +
           place("GET", "/v1/models") + "); check OPENAI_API_KEY\n"},
      {{"genai", "list-models", "ollama", "--prefix", "ll"},
       OLLAMA_TAGS,
       reply(500, R"({"error": "model store is broken"})"),
       {},
       "Error listing models for ollama: the provider failed (HTTP 500 from " +
           place("GET", "/api/tags") + "): model store is broken\n"},
      {{"genai", "list-models", "google"},
       GEMINI_MODELS,
       reply(429, R"({"error": {"code": 429, "message": "Quota exceeded"}})", "application/json",
             {{"Retry-After", "7"}}),
       {},
       "Error listing models for google: rate limit or quota exceeded (HTTP 429 from " +
           place("GET", "/v1beta/models") + "): Quota exceeded; retry after 7 s\n"},
      {{"genai", "list-models"},
       OPENAI_MODELS,
       reply(200, "<html>gateway</html>", "text/html"),
       {},
       "Error listing models for openai: malformed reply from " + place("GET", "/v1/models") +
           ": not JSON (it begins \"<html>gateway</html>\")\n"},
      {{"genai", "list-models"},
       OPENAI_MODELS,
       reply(200, R"({"data": [{"id": 7}]})"),
       {},
       "Error listing models for openai: malformed reply from " + place("GET", "/v1/models") +
           ": no text in data[].id\n"},
      // A message that does not start with the provider id keeps its whole text.
      {{"genai", "list-models", "google"},
       GEMINI_MODELS,
       reply(200, "{}"),
       {{"GEMINI_API_KEY", ""}},
       "Error listing models for google: GEMINI_API_KEY is not set: the google provider needs an "
       "API key\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(describe(c.argv) + " " + c.reply.body);
    // The reply has to be queued before the program starts. The case without a key fails on the
    // key and not on its reply, and it stands last, so a reply left in the queue could not be
    // taken by a later case.
    fake.script(c.route, c.reply);
    auto r = run(c.argv, c.env);
    EXPECT_EQ(r.exit_code, 3);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, c.err);
  }
}

TEST_F(GenaiCommand, ListMethodsPrintsTheSevenMethods) {
  auto r = run({"genai", "list-methods"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out,
            "Tarvik: zelmar_generative\n"
            "Standard: zelmar_standard\n"
            "Chain of Thought: zelmar_chain_of_thought\n"
            "Tree of Thoughts: zelmar_tree_of_thoughts\n"
            "Mirsa: zelmar_mirsa\n"
            "Chain of Experts: zelmar_chain_of_experts\n"
            "Reflexion: zelmar_reflexion\n");
  EXPECT_EQ(r.err, "");
  // The list comes from the program itself: it has to appear without a single request to a
  // provider.
  EXPECT_TRUE(fake.requests().empty());
}

// The statistics text with the measured seconds replaced by "S".
std::string with_seconds_masked(const std::string& text) {
  // The key is part of the pattern, so other numbers in the statistics stay and are still
  // compared. The character class also covers exponents: "seconds": 1.5e-05 becomes "seconds": S.
  // A value that is not a bare number, such as null, is left alone and makes the comparison fail.
  static const std::regex seconds(R"("seconds": [0-9.e+-]+)");
  return std::regex_replace(text, seconds, "\"seconds\": S");
}

TEST_F(GenaiCommand, GenerateWritesTheFilesAndPrintsTheStatistics) {
  const std::string data = "// nothing to read\n";
  fake.script_json(OPENAI_CHAT, openai_answer(pair_answer(kConstantModel, data)));
  // The limit of 3 is larger than needed: the first answer compiles, so the statistics show
  // "iterations" 3, the limit, beside "rounds" 1, the rounds used.
  auto r = run({"genai", "generate", "A constant plan", "--model-file", "m.mod", "--data-file",
                "d.dat", "--iterations", "3"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(with_seconds_masked(r.out),
            "{\n"
            "  \"compiled\": true,\n"
            "  \"data_file\": \"d.dat\",\n"
            "  \"errors\": [],\n"
            "  \"iterations\": 3,\n"
            "  \"model\": \"gpt-5\",\n"
            "  \"model_file\": \"m.mod\",\n"
            "  \"provider\": \"openai\",\n"
            "  \"rounds\": 1,\n"
            "  \"seconds\": S\n"
            "}\n");
  EXPECT_EQ(read("m.mod"), kConstantModel);
  EXPECT_EQ(read("d.dat"), data);
  ASSERT_EQ(fake.requests(OPENAI_CHAT).size(), 1u);
  // Searching the raw body works because the prompt has no character that JSON would escape.
  EXPECT_NE(fake.requests(OPENAI_CHAT)[0].body.find("A constant plan"), std::string::npos);
}

TEST_F(GenaiCommand, GenerateSendsACompileErrorBackAndTriesAgain) {
  // Replies queued on one route are handed out in order. The first model lacks the value after
  // "int a =" and cannot compile, which forces a second round; the next reply then compiles.
  fake.script_json(OPENAI_CHAT, openai_answer(pair_answer("int a = ;\nmaximize a;\n", "")));
  fake.script_json(OPENAI_CHAT, openai_answer(pair_answer(kConstantModel, "")));
  auto r = run({"genai", "generate", "p", "--model-file", "m.mod", "--data-file", "d.dat"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  Value stats = python_json(r.out);
  EXPECT_EQ(stats.get("rounds"), Value(2));
  EXPECT_EQ(stats.get("compiled"), Value(true));
  // No --iterations was given, so 5 is the default limit. The run used 2 rounds, and its one
  // recorded error belongs to round 1, as rounds count from one.
  EXPECT_EQ(stats.get("iterations"), Value(5));
  ASSERT_EQ(stats.get("errors").size(), 1u);
  EXPECT_EQ(stats.get("errors")[0].get("round"), Value(1));
  EXPECT_EQ(read("m.mod"), kConstantModel);
}

TEST_F(GenaiCommand, GeneratePassesOnlyTheLanguageModelOptionsGiven) {
  struct Case {
    std::vector<std::string> options;
    std::string route;
    json answer;
    std::string provider, model;
  };
  const std::string pair = pair_answer(kConstantModel, "");
  // An empty --llm-model counts as not given, so the provider's default stands: "gpt-5" for openai
  // and "llama3.1" for ollama. A name that is given must show up both in the request and in the
  // statistics.
  const Case cases[] = {
      {{}, OPENAI_CHAT, openai_answer(pair), "openai", "gpt-5"},
      {{"--llm-model", "gpt-4o-mini"}, OPENAI_CHAT, openai_answer(pair), "openai", "gpt-4o-mini"},
      {{"--llm-model", ""}, OPENAI_CHAT, openai_answer(pair), "openai", "gpt-5"},
      {{"--provider", "ollama"}, OLLAMA_CHAT, ollama_answer(pair), "ollama", "llama3.1"},
      {{"--provider", "google", "--llm-model", "gemini-2.0-pro"},
       GEMINI_GENERATE,
       gemini_answer(pair),
       "google",
       "gemini-2.0-pro"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> argv = {"genai", "generate",    "p",    "--model-file",
                                     "m.mod", "--data-file", "d.dat"};
    argv.insert(argv.end(), c.options.begin(), c.options.end());
    SCOPED_TRACE(describe(argv));
    std::size_t before = fake.requests(c.route).size();
    fake.script_json(c.route, c.answer);
    auto r = run(argv);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    Value stats = python_json(r.out);
    EXPECT_EQ(stats.get("provider"), Value(c.provider));
    EXPECT_EQ(stats.get("model"), Value(c.model));
    // This must stop the test on a mismatch: the next line calls back(), which needs a non-empty
    // list, and without a new request it would look at an earlier case's one.
    ASSERT_EQ(fake.requests(c.route).size(), before + 1);
    const genai_testing::RecordedRequest request = fake.requests(c.route).back();
    // Gemini takes the model name in the URL path, while the OpenAI and Ollama chat requests carry
    // it in the JSON body.
    if (c.route == GEMINI_GENERATE) {
      EXPECT_EQ(request.path, "/v1beta/models/" + c.model + ":generateContent");
    } else {
      EXPECT_EQ(request.json_body()["model"], c.model);
    }
  }
}

TEST_F(GenaiCommand, GenerateWritesTheStatisticsIntoTheOutputFile) {
  fake.script_json(OPENAI_CHAT, openai_answer(pair_answer(kConstantModel, "")));
  write("stats.json", "an earlier, longer content that must go away entirely");
  auto r = run({"genai", "generate", "p", "--model-file", "m.mod", "--data-file", "d.dat",
                "--out-file", "stats.json"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, "");
  std::string text = read("stats.json");
  // The 24 characters run from the opening brace through the indentation of the second key, so
  // they show both the key order and the two-space layout.
  EXPECT_EQ(text.substr(0, 24), "{\n  \"compiled\": true,\n  ");
  // The file ends at the closing brace, whereas the same statistics on standard output are
  // followed by a line break.
  EXPECT_EQ(text.back(), '}');
  EXPECT_EQ(python_json(text).get("rounds"), Value(1));
}

TEST_F(GenaiCommand, GenerateReportsFailuresWithExitCodeFour) {
  struct Case {
    std::vector<std::string> extra;
    ScriptedReply reply;
    std::string err;
    // Whether both generated files should exist after the failure. They are written as a pair: an
    // answer with a model block but no data block leaves neither.
    bool files_written;
  };
  const std::string answer = openai_answer(pair_answer(kConstantModel, "")).dump();
  // The provider's words are taken from the JSON message when there is one ("slow down"), and a
  // plain-text body is quoted as it is ("upstream unavailable").
  const Case cases[] = {
      {{},
       reply(429, R"({"error": {"message": "slow down"}})"),
       "Error during generative_solve: openai: rate limit or quota exceeded (HTTP 429 from " +
           place("POST", "/v1/chat/completions") + "): slow down\n",
       false},
      {{},
       reply(503, "upstream unavailable", "text/plain"),
       "Error during generative_solve: openai: the provider failed (HTTP 503 from " +
           place("POST", "/v1/chat/completions") + "): upstream unavailable\n",
       false},
      {{},
       reply(200, openai_answer("```mod\n" + kConstantModel + "```\n").dump()),
       "Error during generative_solve: openai: the answer of model 'gpt-5' holds no ```dat block "
       "(the data file)\n",
       false},
      // The output file's folder does not exist: the generation ran, its files stay.
      {{"--out-file", "no/such/stats.json"},
       reply(200, answer),
       "Error during generative_solve: [Errno 2] No such file or directory: "
       "'no/such/stats.json'\n",
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reply.body);
    // Files from an earlier case would spoil the existence checks below. Removing a file that is
    // not there is no error, so the first pass needs no special case.
    std::filesystem::remove(dir_.file("m.mod"));
    std::filesystem::remove(dir_.file("d.dat"));
    fake.script(OPENAI_CHAT, c.reply);
    std::vector<std::string> argv = {"genai", "generate",    "p",    "--model-file",
                                     "m.mod", "--data-file", "d.dat"};
    argv.insert(argv.end(), c.extra.begin(), c.extra.end());
    auto r = run(argv);
    EXPECT_EQ(r.exit_code, 4);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(exists("m.mod"), c.files_written);
    EXPECT_EQ(exists("d.dat"), c.files_written);
  }
}

TEST_F(GenaiCommand, AskPrintsTheFeedbackAsOneJsonString) {
  write("m.mod", kConstantModel);
  write("d.dat", "// no data\n");
  // Quotes, a backslash, a line break, a tab and characters beyond ASCII (one beyond U+FFFF).
  fake.script_json(
      OPENAI_CHAT,
      openai_answer("Looks \"fine\".\nUse C:\\tmp\tnext \xE2\x80\x94 ok \xF0\x9F\x99\x82"));
  auto r = run({"genai", "ask", "Is this right?", "--model-file", "m.mod", "--data-file", "d.dat"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, "\"Looks \\\"fine\\\".\\nUse C:\\\\tmp\\tnext \\u2014 ok \\ud83d\\ude42\"\n");
  EXPECT_EQ(r.err, "");
  ASSERT_EQ(fake.requests(OPENAI_CHAT).size(), 1u);
  std::vector<std::string> sent = genai_testing::sent_messages(fake.requests(OPENAI_CHAT)[0]);
  ASSERT_FALSE(sent.empty());
  // The last message has to carry the question, the model text and the data text together. The
  // literals are wrapped in std::string because a braced list in a range-for needs elements of one
  // type.
  for (const std::string& part :
       {std::string("Is this right?"), kConstantModel, std::string("// no data\n")}) {
    EXPECT_NE(sent.back().find(part), std::string::npos) << part;
  }
}

TEST_F(GenaiCommand, AskWritesTheFeedbackIntoTheOutputFileAndHonoursTheOptions) {
  write("m.mod", kConstantModel);
  // An empty data file is accepted: the run below still succeeds.
  write("d.dat", "");
  fake.script_json(OLLAMA_CHAT, ollama_answer("All good."));
  auto r = run({"genai", "ask", "p", "--model-file", "m.mod", "--data-file", "d.dat", "--provider",
                "ollama", "--llm-model", "qwen2.5:7b", "--out-file", "fb.json"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, "");
  // As with the statistics, the file gets the JSON text without the line break that standard
  // output adds.
  EXPECT_EQ(read("fb.json"), "\"All good.\"");
  ASSERT_EQ(fake.requests(OLLAMA_CHAT).size(), 1u);
  EXPECT_EQ(fake.requests(OLLAMA_CHAT)[0].json_body()["model"], "qwen2.5:7b");
}

TEST_F(GenaiCommand, AskReportsFailuresWithExitCodeFour) {
  write("m.mod", kConstantModel);
  write("d.dat", "");
  struct Case {
    std::vector<std::string> argv;
    std::string route;
    // Empty when the run is expected to fail before it asks the provider; the request count below
    // depends on this.
    std::optional<ScriptedReply> reply;
    std::string err;
  };
  const Case cases[] = {
      // The files are not checked by the command; the package's read fails.
      {{"genai", "ask", "p", "--model-file", "none.mod", "--data-file", "d.dat"},
       OPENAI_CHAT,
       std::nullopt,
       "Error during generative_feedback: [Errno 2] No such file or directory: 'none.mod'\n"},
      {{"genai", "ask", "p", "--model-file", "m.mod", "--data-file", "d.dat", "--provider",
        "google"},
       GEMINI_GENERATE,
       reply(403, R"({"error": {"message": "Permission denied"}})"),
       "Error during generative_feedback: google: access denied (HTTP 403 from " +
           place("POST", "/v1beta/models/gemini-2.5-flash:generateContent") +
           "): Permission denied\n"},
      {{"genai", "ask", "p", "--model-file", "m.mod", "--data-file", "d.dat", "--out-file",
        "m.mod/fb.json"},
       OPENAI_CHAT,
       reply(200, openai_answer("fine").dump()),
       "Error during generative_feedback: [Errno 20] Not a directory: 'm.mod/fb.json'\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(describe(c.argv));
    std::size_t before = fake.requests().size();
    if (c.reply) fake.script(c.route, *c.reply);
    auto r = run(c.argv);
    EXPECT_EQ(r.exit_code, 4);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, c.err);
    // A missing model file ends the run with no request. An output path that cannot be opened
    // shows up after the request was made, so that case still counts one.
    EXPECT_EQ(fake.requests().size(), before + (c.reply ? 1 : 0));
  }
  // The path "m.mod/fb.json" treats the model file as a folder; the failed write must leave that
  // file's content as it was.
  EXPECT_EQ(read("m.mod"), kConstantModel);
}

TEST_F(GenaiCommand, NoOutputOrFileEverHoldsAKey) {
  write("m.mod", kConstantModel);
  write("d.dat", "");
  // Providers that echo the key they were sent in their error texts and in a body that is not
  // JSON.
  const std::string openai_echo = "key " + kOpenAIKey + " rejected";
  const std::string gemini_echo = "key " + kGeminiKey + " rejected";
  // The queue order must match the order of the runs below. The chat route serves five replies to
  // four runs: the broken body to the first generate, the 403 to the second ask, a pair to the
  // second generate, then a pair and "fine" to insight, which asks twice. The error bodies differ
  // in shape so that the key is echoed through several ways of reading a message.
  fake.script(OPENAI_MODELS, reply(401, json{{"error", {{"message", openai_echo}}}}.dump()));
  fake.script(OPENAI_MODELS, reply(500, json{{"error", openai_echo}}.dump()));
  fake.script(GEMINI_MODELS, reply(400, json{{"error", {{"message", gemini_echo}}}}.dump()));
  fake.script(OPENAI_CHAT, reply(200, "not json " + openai_echo, "text/plain"));
  fake.script(GEMINI_GENERATE, reply(429, json{{"message", gemini_echo}}.dump()));
  fake.script(OPENAI_CHAT, reply(403, openai_echo, "text/plain"));
  fake.script_json(OPENAI_CHAT, openai_answer(pair_answer(kConstantModel, "")));
  fake.script_json(OPENAI_CHAT, openai_answer(pair_answer(kConstantModel, "")));
  fake.script_json(OPENAI_CHAT, openai_answer("fine"));
  const std::vector<std::vector<std::string>> runs = {
      {"genai", "list-models"},
      {"genai", "list-models"},
      {"genai", "list-models", "google"},
      {"genai", "generate", "p", "--model-file", "g.mod", "--data-file", "g.dat"},
      {"genai", "ask", "p", "--model-file", "m.mod", "--data-file", "d.dat", "--provider",
       "google"},
      {"genai", "ask", "p", "--model-file", "m.mod", "--data-file", "d.dat"},
      {"genai", "generate", "p", "--model-file", "g.mod", "--data-file", "g.dat", "--out-file",
       "s.json"},
      {"genai", "insight", "p", "--out-file", "r.md"},
  };
  // Collects standard output and error of the runs, and later the files, so that one search covers
  // them together.
  std::string everything;
  for (const auto& argv : runs) {
    auto r = run(argv);
    EXPECT_FALSE(r.timed_out);
    everything += r.out + r.err;
  }
  // Every run answered: the failures quoted the provider, the last three succeeded.
  EXPECT_NE(everything.find("[redacted]"), std::string::npos) << everything;
  // Together with the "[redacted]" check this keeps the searches below from passing on empty
  // output: provider texts were quoted, and the last run got as far as its report.
  EXPECT_NE(read("r.md").find("# GenAI Insight"), std::string::npos);
  // Takes in the reports, statistics and generated files that the runs left in the scratch folder,
  // along with the two input files.
  for (const std::string& f : files()) everything += genai_testing::read_file(dir_.file(f));
  for (const std::string& key : {kOpenAIKey, kGeminiKey}) {
    EXPECT_EQ(everything.find(key), std::string::npos) << everything;
    // A message may quote just the start of a body, which could cut a key short, so its first 14
    // characters are searched for as well.
    EXPECT_EQ(everything.find(key.substr(0, 14)), std::string::npos);
  }
}

}  // namespace
}  // namespace zelmar::genai_cli_testing
