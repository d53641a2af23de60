// The tools of the real orvane_mcp program over raw JSON-RPC lines, against the fake providers:
// the tool table and its schemas, the listings, generation and feedback inside the workspace
// root, and the error results (unknown provider, provider down, time-out, paths outside).
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "mcp/orvane_support.hpp"

namespace zelmar::testing {
namespace {

using nlohmann::json;
using orvane_testing::kGeneratedData;
using orvane_testing::kGeneratedModel;
namespace gt = genai_testing;
namespace fs = std::filesystem;

// Most tests launch one server with start(), send it tool calls and judge three things: the reply,
// the requests the fake provider recorded, and the files left in the workspace root or temporary
// folder. Many walk a table of cases through a single session, so files and recorded requests pile
// up from case to case, and counts are taken with that in mind. Expected errors are often compared
// by their opening words through starts_with, so a table entry may stop before the variable rest
// of a message. The fixture must be started before a tool is called; the test of the command line
// runs the program directly instead.
bool starts_with(const std::string& text, const std::string& head) {
  return text.compare(0, head.size(), head) == 0;
}

using OrvaneTools = OrvaneProgramTest;

// The listing is checked by position: the names come first and fix the order, and the indexes 0 to
// 5 used afterwards rely on it.
TEST_F(OrvaneTools, OffersSixToolsWithTheirSchemasAndDescriptions) {
  McpSession& s = start();
  json tools =
      s.request({{"jsonrpc", "2.0"}, {"id", 1}, {"method", "tools/list"}})["result"]["tools"];
  std::vector<std::string> names;
  for (const json& t : tools) names.push_back(t["name"]);
  EXPECT_EQ(names, (std::vector<std::string>{"list_providers_tool", "list_models_tool",
                                             "list_methods_tool", "generate_tool", "ask_tool",
                                             "insight_tool"}));
  // Asserted rather than expected, because everything below indexes into the list and would be
  // meaningless with fewer entries.
  ASSERT_EQ(tools.size(), 6u);
  const char* openings[] = {
      "Return supported LLM provider identifiers.",
      "List available LLM models for a provider.",
      "List available generative method choices.",
      "Generate an OPL model and data file from a natural-language prompt.",
      "Ask an LLM for feedback on an existing OPL model and data file.",
      "Generate, solve, and provide insights on an optimization problem from a prompt."};
  // Just the opening sentence of each description is pinned; the text after it may change without
  // touching this test, apart from the two words looked for next.
  for (std::size_t i = 0; i < 6; ++i)
    EXPECT_TRUE(starts_with(tools[i]["description"], openings[i])) << tools[i]["description"];
  EXPECT_NE(tools[3]["description"].get<std::string>().find("OPENAI_API_KEY"), std::string::npos);
  EXPECT_NE(tools[5]["description"].get<std::string>().find("zelmar_mcp_"), std::string::npos);

  // A tool without arguments still publishes an empty properties object.
  EXPECT_EQ(tools[0]["inputSchema"]["properties"], json::object());
  json models = tools[1]["inputSchema"];
  // When every argument has a default, the required key is left out altogether instead of being an
  // empty array.
  EXPECT_FALSE(models.contains("required"));
  EXPECT_EQ(models["properties"]["provider"]["default"], "openai");
  EXPECT_EQ(models["properties"]["prefix"]["default"], nullptr);
  json generate = tools[3]["inputSchema"];
  EXPECT_EQ(generate["required"], json({"prompt", "model_file", "data_file"}));
  // The whole property is compared, so an added key would fail here. The allowed range of 1 to 100
  // is therefore not part of the schema; a caller learns of it from the tool error tested in
  // ArgumentFaultsAreToolErrors.
  EXPECT_EQ(generate["properties"]["iterations"], json({{"type", "integer"}, {"default", 5}}));
  // Null stands for "not chosen": the server then takes the default model of whichever provider is
  // used, as the generation test shows with gpt-5 and llama3.1.
  EXPECT_EQ(generate["properties"]["llm_model"]["default"], nullptr);
  json ask = tools[4]["inputSchema"];
  EXPECT_EQ(ask["required"], json({"prompt", "model_file", "data_file"}));
  EXPECT_FALSE(ask["properties"].contains("iterations"));
  json insight = tools[5]["inputSchema"];
  EXPECT_EQ(insight["required"], json({"prompt"}));
  std::vector<std::string> order;
  for (const auto& [k, v] : insight["properties"].items()) order.push_back(k);
  EXPECT_EQ(insight["properties"]["solver"]["default"], "highs");
  EXPECT_EQ(insight["properties"]["iterations"]["default"], 5);
  // Unlike list_models_tool, whose provider defaults to the text "openai", this tool publishes
  // null as its default.
  EXPECT_EQ(insight["properties"]["provider"]["default"], nullptr);
}

// The second argument of start() makes Ollama reachable; without it the two Ollama cases in the
// table would end in a connection error.
TEST_F(OrvaneTools, ListsProvidersMethodsAndModels) {
  McpSession& s = start({"--timeout", "5"}, true);
  EXPECT_EQ(s.call_tool("list_providers_tool", json::object())["structuredContent"]["result"],
            json({"openai", "google", "ollama"}));
  json methods = s.call_tool("list_methods_tool", json::object())["structuredContent"]["result"];
  // Stops the test before the indexes 0, 2 and 6 are used.
  ASSERT_EQ(methods.size(), 7u);
  // Each entry is an array of two strings, the label first and the identifier second. Both the
  // pairing and the position in the list are part of what is checked.
  EXPECT_EQ(methods[0], json({"Tarvik", "zelmar_generative"}));
  EXPECT_EQ(methods[2], json({"Chain of Thought", "zelmar_chain_of_thought"}));
  EXPECT_EQ(methods[6], json({"Reflexion", "zelmar_reflexion"}));

  // The expected list is compared in order, so a filtered listing must keep the provider's own
  // sequence.
  struct Case {
    json arguments;
    json expected;
  };
  // Provider names are matched after trimming white space and ignoring case, and "gemini" is
  // another name for "google". Null counts as no provider given, an empty prefix filters nothing,
  // and "gpt" drops "o3" from the three models. A prefix that matches nothing gives an empty list,
  // not an error. json::array() and json::object() are written out because empty braces would make
  // a JSON null.
  const Case cases[] = {
      {json::object(), {"gpt-5", "gpt-4o", "o3"}},
      {{{"provider", nullptr}}, {"gpt-5", "gpt-4o", "o3"}},
      {{{"provider", "OpenAI"}, {"prefix", "gpt"}}, {"gpt-5", "gpt-4o"}},
      {{{"provider", "openai"}, {"prefix", ""}}, {"gpt-5", "gpt-4o", "o3"}},
      {{{"provider", " Gemini "}}, {"gemini-2.5-flash", "gemini-2.5-pro"}},
      {{{"provider", "google"}, {"prefix", "gemini-2.5-p"}}, {"gemini-2.5-pro"}},
      {{{"provider", "ollama\n"}}, {"llama3.1:latest"}},
      {{{"provider", "ollama"}, {"prefix", "x"}}, json::array()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments.dump());
    json r = s.call_tool("list_models_tool", c.arguments);
    // A reply without the isError key counts as a success, hence the default of false.
    EXPECT_FALSE(r.value("isError", false)) << first_text(r);
    EXPECT_EQ(r["structuredContent"]["result"], c.expected);
  }
}

// Covers how a provider, its default model and the target paths are settled for a successful
// generation, then that nothing is left in the temporary folder.
TEST_F(OrvaneTools, GenerateWritesBothFilesInsideTheRoot) {
  McpSession& s = start({"--timeout", "10"}, true);
  // The folder has to exist beforehand: generation into a missing folder is refused, as the
  // "missing/x.mod" case of the next test shows.
  fs::create_directory(root.file("sub"));
  // Holds different text from the generated model, so that the third case proves a replacement and
  // not a file left as it was.
  write_file(root, "old.mod", "old model\n");
  // route is the fake's endpoint that must receive the request, and model_name is the model
  // expected both in that request and in the returned statistics.
  struct Case {
    json arguments;
    std::string model, data;  // relative to the root
    std::string route, model_name;
  };
  const Case cases[] = {
      // No provider named: OpenAI with the asynchronous path's default model.
      {{{"prompt", "Pick two items."}, {"model_file", "sub/k.mod"}, {"data_file", "sub/k.dat"}},
       "sub/k.mod",
       "sub/k.dat",
       gt::OPENAI_CHAT,
       "gpt-5"},
      // Another provider gets its own default model, never OpenAI's.
      {{{"prompt", "Pick two."},
        {"model_file", "o.mod"},
        {"data_file", "o.dat"},
        {"provider", "Ollama"}},
       "o.mod",
       "o.dat",
       gt::OLLAMA_CHAT,
       "llama3.1"},
      // An absolute path inside the root; an existing regular file is replaced.
      {{{"prompt", "Pick two."},
        {"model_file", root.file("old.mod")},
        {"data_file", "g.dat"},
        {"provider", "gemini"},
        {"llm_model", "gemini-x"},
        {"iterations", 2.0}},
       "old.mod",
       "g.dat",
       gt::GEMINI_GENERATE,
       "gemini-x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments.dump());
    // Recorded requests accumulate over the session, so the count before the call is kept and
    // compared with the count after it.
    std::size_t before = fake.requests(c.route).size();
    json r = s.call_tool("generate_tool", c.arguments);
    // A failed call ends the test here, since no files would exist for the checks that follow.
    ASSERT_FALSE(r.value("isError", false)) << first_text(r);
    EXPECT_EQ(read_file(root.file(c.model)), kGeneratedModel);
    EXPECT_EQ(read_file(root.file(c.data)), kGeneratedData);
    json stats = r["structuredContent"];
    // The result names the file by its full path under the root even when the argument was
    // relative: "sub/k.mod" comes back as root.file("sub/k.mod").
    EXPECT_EQ(stats["model_file"], root.file(c.model));
    EXPECT_EQ(stats["data_file"], root.file(c.data));
    EXPECT_EQ(stats["compiled"], true);
    EXPECT_EQ(stats["model"], c.model_name);
    auto sent = fake.requests(c.route);
    // Exactly one request per generation: the first answer already compiles, so the remaining
    // rounds are not used. With the default of 5 iterations the count still rises by 1, not by 5.
    ASSERT_EQ(sent.size(), before + 1);
    // Gemini takes the model from the request path, not from the JSON body. The slash before and
    // the colon after the name make it match whole: "/models/gemini-x:" would not be found in a
    // path for "gemini-x2".
    if (c.route == gt::GEMINI_GENERATE)
      EXPECT_NE(sent.back().path.find("/models/" + c.model_name + ":"), std::string::npos);
    else
      EXPECT_EQ(sent.back().json_body()["model"], c.model_name);
  }
  // JSON's 2.0 is the whole number 2.
  json r = s.call_tool(
      "generate_tool",
      {{"prompt", "p"}, {"model_file", "i.mod"}, {"data_file", "i.dat"}, {"iterations", 2.0}});
  EXPECT_EQ(r["structuredContent"]["iterations"], 2);
  // No private folder is left behind.
  EXPECT_TRUE(tmp_entries().empty());
}

// Each refusal is tried with a real file, link or folder in place where one is needed, so the
// reason given is the one under test. The checks after the loop cover all cases at once.
TEST_F(OrvaneTools, FilesOutsideTheRootAreRefusedBeforeAnyProviderCall) {
  McpSession& s = start();
  write_file(outside, "target.mod", "keep me\n");
  write_file(outside, "target.dat", "keep me\n");
  // The link is a folder, so "out/target.mod" has no ".." and its last component is an ordinary
  // file; the path must be resolved to find that it leaves the root.
  fs::create_directory_symlink(outside.path(), root.file("out"));
  fs::create_symlink(outside.file("target.mod"), root.file("link.mod"));
  write_file(root, "inside.mod", "x\n");
  // This link stays inside the root and is still refused, because for writing a link as the final
  // component is not accepted, wherever it points. Reading is more lenient: see alias.mod in the
  // ask test.
  fs::create_symlink(root.file("inside.mod"), root.file("inner_link.mod"));
  // A hard link looks like a regular file within the root but shares its contents with the file
  // outside, so writing through it would change that file. The link count is what gives it away.
  fs::create_hard_link(outside.file("target.dat"), root.file("hard.dat"));
  // The folder carries the .mod ending so that it gets past the check on the ending and reaches
  // the one on the kind of file.
  fs::create_directory(root.file("folder.mod"));
  struct Case {
    std::string model_file, data_file;
    std::string message;  // the start of the error text
  };
  // The order of the checks shows in the messages. "/etc/passwd" is reported for its ending
  // although it also lies outside the root, and "a/../../x.mod" is refused for its ".." although
  // no folder "a" exists.
  const Case cases[] = {
      {"../x.mod", "x.dat", "OSError: Access denied: '../x.mod' goes up with '..'"},
      {"a/../../x.mod", "x.dat", "OSError: Access denied: 'a/../../x.mod' goes up with '..'"},
      {outside.file("target.mod"), "x.dat",
       "OSError: Access denied: '" + outside.file("target.mod") +
           "' lies outside the workspace root"},
      {"out/target.mod", "x.dat",
       "OSError: Access denied: 'out/target.mod' lies outside the workspace root"},
      {"link.mod", "x.dat", "OSError: Access denied: 'link.mod' is a symbolic link"},
      {"inner_link.mod", "x.dat", "OSError: Access denied: 'inner_link.mod' is a symbolic link"},
      {"x.mod", "hard.dat", "OSError: Access denied: 'hard.dat' has other hard links"},
      {"x.txt", "x.dat", "ValueError: model_file must name a .mod file, not 'x.txt'"},
      {"x.mod", "x.mod", "ValueError: data_file must name a .dat file, not 'x.mod'"},
      {"x.mod", "/etc/passwd", "ValueError: data_file must name a .dat file"},
      {"missing/x.mod", "x.dat",
       "FileNotFoundError: [Errno 2] No such file or directory: 'missing/x.mod'"},
      {"folder.mod", "x.dat", "OSError: [Errno 21] Is a directory: 'folder.mod'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.model_file + " " + c.data_file);
    json r =
        s.call_tool("generate_tool",
                    {{"prompt", "p"}, {"model_file", c.model_file}, {"data_file", c.data_file}});
    EXPECT_TRUE(r.value("isError", false));
    EXPECT_TRUE(starts_with(first_text(r), c.message)) << first_text(r);
  }
  // Checked once after the loop: a request sent by any single case would still be on record here.
  EXPECT_TRUE(fake.requests().empty());
  // The files outside are reachable through the links made above, so their unchanged text shows
  // that none of the calls wrote through a link.
  EXPECT_EQ(read_file(outside.file("target.mod")), "keep me\n");
  EXPECT_EQ(read_file(outside.file("target.dat")), "keep me\n");
  // "x.mod" is an acceptable model path in the cases with a bad data file. Its absence shows that
  // both paths are checked before either file is written.
  EXPECT_FALSE(fs::exists(root.file("x.mod")));
}

// Reading follows a symbolic link as long as its target is inside the root, which is where it
// differs from generation. A first good call sets the count of requests to 1, and the refused
// calls must leave it there.
TEST_F(OrvaneTools, AskReadsTheFilesInsideTheRootOnly) {
  McpSession& s = start();
  write_file(root, "k.mod", kGeneratedModel);
  write_file(root, "k.dat", kGeneratedData);
  write_file(outside, "far.mod", kGeneratedModel);
  // The byte 0xf4 would open a four-byte UTF-8 sequence, but a plain "t" follows, so the text is
  // not valid UTF-8. It sits after the 9 characters of "// entrep", which puts it at column 10 in
  // the expected error.
  write_file(root, "latin.mod", std::string("// entrep\xf4t\n") + kGeneratedModel);
  fs::create_symlink(root.file("k.mod"), root.file("alias.mod"));
  // Same file name as its target outside; the difference from alias.mod is only where the link
  // leads.
  fs::create_symlink(outside.file("far.mod"), root.file("far.mod"));

  // One file is named through a link and the other by an absolute path, so both forms are covered
  // by one call.
  json r = s.call_tool("ask_tool", {{"prompt", "QUESTION: is it right?"},
                                    {"model_file", "alias.mod"},
                                    {"data_file", root.file("k.dat")}});
  ASSERT_FALSE(r.value("isError", false)) << first_text(r);
  EXPECT_EQ(first_text(r), orvane_testing::kFeedbackAnswer);
  // The answer is plain text, so there is no structured part beside it, in contrast to the
  // generation tool.
  EXPECT_FALSE(r.contains("structuredContent"));
  auto sent = fake.requests(gt::OPENAI_CHAT);
  ASSERT_EQ(sent.size(), 1u);
  // The second chat message carries the question together with both files.
  std::string asked = sent[0].json_body()["messages"][1]["content"];
  EXPECT_NE(asked.find("QUESTION: is it right?"), std::string::npos);
  // The copies the package read carry the names the client gave.
  EXPECT_NE(asked.find("(alias.mod)"), std::string::npos) << asked;
  // The data file was passed as an absolute path, yet the parentheses enclose its bare name, so
  // the folder is not part of this label.
  EXPECT_NE(asked.find("(k.dat)"), std::string::npos) << asked;
  // Looks for text from the files themselves, so a request that merely named them would fail.
  EXPECT_NE(asked.find("n = 3;"), std::string::npos);

  struct Case {
    std::string model_file, data_file, message;
  };
  // far.mod is reported as lying outside, not as being a link, since here the target decides. In
  // the last case the bad byte is shown as "?", and the caret has 13 spaces before it: 4 of
  // indentation and 9 for "// entrep".
  const Case cases[] = {
      {"far.mod", "k.dat", "OSError: Access denied: 'far.mod' lies outside the workspace root"},
      {outside.file("far.mod"), "k.dat", "OSError: Access denied: '" + outside.file("far.mod")},
      {"../k.mod", "k.dat", "OSError: Access denied: '../k.mod' goes up with '..'"},
      {"k.mod", "none.dat", "FileNotFoundError: [Errno 2] No such file or directory: 'none.dat'"},
      {"k.dat", "k.dat", "ValueError: model_file must name a .mod file, not 'k.dat'"},
      // Not sent as it is: the file is refused at its byte.
      {"latin.mod", "k.dat",
       "SemanticError: Model error at latin.mod:1:10: the file is not UTF-8 (byte 0xf4 here): "
       "save it as UTF-8\n    // entrep?t\n             ^"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.model_file);
    json e = s.call_tool(
        "ask_tool",
        {{"prompt", "QUESTION"}, {"model_file", c.model_file}, {"data_file", c.data_file}});
    EXPECT_TRUE(e.value("isError", false));
    EXPECT_TRUE(starts_with(first_text(e), c.message)) << first_text(e);
  }
  // Still the single request of the good call: the refused ones stopped before the provider was
  // asked.
  EXPECT_EQ(fake.requests(gt::OPENAI_CHAT).size(), 1u);
}

// Wrong arguments come back as results marked isError, not as JSON-RPC errors, and the texts name
// the argument and the type received.
TEST_F(OrvaneTools, ArgumentFaultsAreToolErrors) {
  McpSession& s = start();
  struct Case {
    const char* tool;
    json arguments;
    std::string message;
  };
  // Neither file exists in the root. The faults in the arguments are reported first, so this makes
  // no difference to the messages.
  const json files = {{"prompt", "p"}, {"model_file", "a.mod"}, {"data_file", "a.dat"}};
  // Works on a copy of the good arguments and changes a single key, so each case built with it has
  // one fault.
  auto with = [&](const char* key, json value) {
    json a = files;
    a[key] = std::move(value);
    return a;
  };
  // A value that does not fit 32 bits is quoted in full, so it is judged before any narrowing.
  // True is not accepted as 1, and 1.5 is not rounded. Null is refused for iterations and solver
  // although both have defaults, since only arguments with a null default take it. In the ask_tool
  // case with "model", two required arguments are missing as well, but the unexpected name is what
  // gets reported.
  const Case cases[] = {
      {"generate_tool", with("iterations", 0),
       "ValueError: iterations must be between 1 and 100 (the number of generation rounds), not 0"},
      {"generate_tool", with("iterations", -3), "ValueError: iterations must be between 1 and 100"},
      {"generate_tool", with("iterations", 1000000000000),
       "ValueError: iterations must be between 1 and 100 (the number of generation rounds), not "
       "1000000000000"},
      {"generate_tool", with("iterations", "5"),
       "TypeError: Argument 'iterations' has incorrect type (expected int, got str)"},
      {"generate_tool", with("iterations", nullptr),
       "TypeError: Argument 'iterations' has incorrect type (expected int, got NoneType)"},
      {"generate_tool", with("iterations", 1.5),
       "TypeError: Argument 'iterations' must be a whole number of rounds, not 1.5"},
      {"generate_tool", with("iterations", true),
       "TypeError: Argument 'iterations' has incorrect type (expected int, got bool)"},
      {"insight_tool",
       {{"prompt", "p"}, {"iterations", 1.5}},
       "TypeError: Argument 'iterations' must be a whole number of rounds, not 1.5"},
      {"insight_tool",
       {{"prompt", "p"}, {"iterations", true}},
       "TypeError: Argument 'iterations' has incorrect type (expected int, got bool)"},
      {"insight_tool",
       {{"prompt", "p"}, {"iterations", 101}},
       "ValueError: iterations must be between 1 and 100"},
      {"insight_tool",
       {{"prompt", "p"}, {"solver", nullptr}},
       "TypeError: Argument 'solver' has incorrect type (expected str, got NoneType)"},
      {"generate_tool", with("prompt", 3),
       "TypeError: Argument 'prompt' has incorrect type (expected str, got int)"},
      {"ask_tool",
       {{"prompt", "p"}, {"model_file", "a.mod"}},
       "TypeError: ask_tool() missing 1 required positional argument: 'data_file'"},
      {"list_models_tool",
       {{"provider", 1}},
       "TypeError: Argument 'provider' has incorrect type (expected str, got int)"},
      {"ask_tool",
       {{"prompt", "p"}, {"model", "a.mod"}},
       "TypeError: ask_tool() got an unexpected keyword argument 'model' (its arguments: "
       "'prompt', 'model_file', 'data_file', 'llm_model', and 'provider')"},
      {"list_providers_tool",
       {{"provider", "openai"}},
       "TypeError: list_providers_tool() got an unexpected keyword argument 'provider' (it "
       "takes no arguments)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.tool) + " " + c.arguments.dump());
    json r = s.call_tool(c.tool, c.arguments);
    EXPECT_TRUE(r.value("isError", false));
    EXPECT_TRUE(starts_with(first_text(r), c.message)) << first_text(r);
  }
  // Holds for the whole table, the insight_tool cases included: no provider was contacted for a
  // call with faulty arguments.
  EXPECT_TRUE(fake.requests().empty());
  EXPECT_TRUE(tmp_entries().empty());  // refused before the insight folder is made
}

// Two kinds of provider failure on one server: a name it does not know, found without any request,
// and a known provider that cannot be reached.
TEST_F(OrvaneTools, UnknownProviderAndProviderDownAreToolErrors) {
  // The second argument of start() is left at its default, so Ollama is down for the whole test,
  // as the second loop needs.
  McpSession& s = start({"--timeout", "5"});
  write_file(root, "k.mod", kGeneratedModel);
  write_file(root, "k.dat", kGeneratedData);
  // The name is quoted as it was sent, leading space included, even though names are trimmed for
  // matching.
  const std::string unknown =
      "ValueError: Unsupported provider ' Mistral'. Expected one of: gemini, google, ollama, "
      "openai.";
  // The ask arguments point at files that exist, while the generation arguments name files that do
  // not, so that n.mod appearing would betray a write.
  const json ask = {{"prompt", "QUESTION"}, {"model_file", "k.mod"}, {"data_file", "k.dat"}};
  const json gen = {{"prompt", "p"}, {"model_file", "n.mod"}, {"data_file", "n.dat"}};
  // Takes the arguments by value, so ask and gen stay without a provider and can be reused in the
  // second loop.
  auto with_provider = [](json a, const char* provider) {
    a["provider"] = provider;
    return a;
  };
  for (const auto& [tool, arguments] : std::vector<std::pair<const char*, json>>{
           {"list_models_tool", {{"provider", " Mistral"}}},
           {"generate_tool", with_provider(gen, " Mistral")},
           {"ask_tool", with_provider(ask, " Mistral")},
           {"insight_tool", {{"prompt", "p"}, {"provider", " Mistral"}}}}) {
    SCOPED_TRACE(tool);
    json r = s.call_tool(tool, arguments);
    EXPECT_TRUE(r.value("isError", false));
    // Compared in full: the four tools must give the very same text for an unknown provider.
    EXPECT_EQ(first_text(r), unknown);
  }
  EXPECT_TRUE(fake.requests().empty());
  EXPECT_FALSE(fs::exists(root.file("n.mod")));

  // Ollama is down: nothing listens where it is said to be.
  for (const auto& [tool, arguments] :
       std::vector<std::pair<const char*, json>>{{"list_models_tool", {{"provider", "ollama"}}},
                                                 {"generate_tool", with_provider(gen, "ollama")},
                                                 {"ask_tool", with_provider(ask, "ollama")}}) {
    SCOPED_TRACE(tool);
    json r = s.call_tool(tool, arguments);
    EXPECT_TRUE(r.value("isError", false));
    // Only the start is fixed, since the address that follows depends on the run; the cause is
    // looked for separately in the rest of the text.
    EXPECT_TRUE(starts_with(first_text(r), "ProviderError: ollama: cannot reach")) << first_text(r);
    EXPECT_NE(first_text(r).find("no connection"), std::string::npos) << first_text(r);
  }
  // The failed generation leaves no file behind under the requested name.
  EXPECT_FALSE(fs::exists(root.file("n.mod")));
}

// Follows one abandoned generation to its end: the time-out, a further request, the late answer
// and the exit. The order matters, as each step relies on the state the one before it left.
TEST_F(OrvaneTools, AHungProviderEndsTheCallAfterTheTimeLimitAndTheServerGoesOn) {
  // The fake holds its answer until the test lets it go: only the limit can end the call.
  McpSession& s = start({"--timeout", "1"});
  // The word SLOW in the prompt is also what provider_asked_for looks for later in the recorded
  // request bodies.
  json r = s.call_tool("generate_tool",
                       {{"prompt", "SLOW please"},
                        {"model_file", "slow.mod"},
                        {"data_file", "slow.dat"},
                        {"provider", "google"}},
                       60);
  EXPECT_TRUE(r.value("isError", false));
  EXPECT_EQ(first_text(r),
            "TimeoutError: the generation did not finish within 1 s (the server's time limit, "
            "--timeout); the server no longer waits for it");

  // The next request is answered, while the provider still holds its answer.
  json methods = s.call_tool("list_methods_tool", json::object(), 30);
  EXPECT_EQ(methods["structuredContent"]["result"].size(), 7u);

  // Whatever the provider sends late never reaches the workspace: the abandoned worker takes the
  // late answer and ends, and its private folder goes with it.
  ASSERT_TRUE(provider_asked_for("SLOW"));
  // Released after the wait above, so that the request is already with the fake; released earlier,
  // there might be no held answer to let go.
  fake.release_held();
  EXPECT_TRUE(tmp_emptied()) << tmp_entries().size();
  // Looked at after the temporary folder has emptied, when the worker is done. An earlier look
  // could miss a file written late.
  EXPECT_FALSE(fs::exists(root.file("slow.mod")));
  EXPECT_FALSE(fs::exists(root.file("slow.dat")));

  // The server ends normally at the end of its input, leaving no private folder.
  s.close_input();
  EXPECT_EQ(s.wait_exit(), 0);
  EXPECT_TRUE(tmp_entries().empty());
}

// Runs the program without a session, since these calls print and exit on their own. A bad option
// gives exit code 2, while a root that cannot be opened gives 1.
TEST_F(OrvaneTools, HelpNamesTheToolsOptionsAndAConfiguration) {
  ProgramRun run = run_program({kOrvaneProgram, "--help"});
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_NE(run.out.find("\"Orvane MCP\""), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("--root DIR"), std::string::npos);
  EXPECT_NE(run.out.find("ORVANE_MCP_TIMEOUT"), std::string::npos);
  ProgramRun bad = run_program({kOrvaneProgram, "--timeout", "0"});
  EXPECT_EQ(bad.exit_code, 2);
  EXPECT_NE(bad.err.find("--timeout must be a positive number of seconds"), std::string::npos);
  // A limit whose deadline the clock cannot hold is refused at start, not by every call later.
  for (const char* seconds : {"1e10", "9.3e9", "31536001", "1e308"}) {
    // 31536001 is one second over the limit of 365 days of 86400 s. 9.3e9 s would be 9.3e18 ns,
    // just beyond the largest signed 64-bit number, about 9.22e18. 1e308 is still a finite double,
    // so it has to be caught by its size. The message repeats the value as typed.
    ProgramRun huge = run_program({kOrvaneProgram, "--timeout", seconds});
    EXPECT_EQ(huge.exit_code, 2) << seconds;
    EXPECT_NE(huge.err.find("up to 31536000 (a year), not '" + std::string(seconds) + "'"),
              std::string::npos)
        << huge.err;
  }
  ProgramRun missing = run_program({kOrvaneProgram, "--root", outside.file("nope")});
  EXPECT_EQ(missing.exit_code, 1);
  EXPECT_NE(missing.err.find("No such file or directory"), std::string::npos) << missing.err;
}

}  // namespace
}  // namespace zelmar::testing
