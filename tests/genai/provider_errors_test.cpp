// Every way a provider can fail, each turned into one clear error; and the keys, which appear in
// no error, statistics, file, log line or printed output.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

#include "genai_fixture.hpp"
#include "shared_types/logger.hpp"
#include "shared_types/pytext.hpp"

namespace zelmar::genai_testing {
namespace {

using platform::GenaiContext;
using platform::ProviderError;

enum class Op { Generate, Feedback, List };

struct ErrorCase {
  std::string name;
  Op op;
  std::string provider;
  std::string route;
  ScriptedReply reply;
  // "{P}" stands for the fake's port.
  std::string message;
  int status;
};

std::string replace_all(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos;
       at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

ScriptedReply json_reply(int status, const json& body) {
  return ScriptedReply{status, body.dump(), "application/json", {}, false};
}

// The provider's error texts echo the keys, as careless gateways do; the errors must not.
std::vector<ErrorCase> error_cases() {
  const std::string chat = "POST http://127.0.0.1:{P}/v1/chat/completions";
  const std::string gemini =
      "POST http://127.0.0.1:{P}/v1beta/models/gemini-2.5-flash:generateContent";
  ScriptedReply retry = json_reply(429, {{"error", {{"message", "Rate limit reached for gpt-5"}}}});
  retry.headers = {{"Retry-After", "20"}};
  ScriptedReply slow = json_reply(200, openai_answer(pair_answer("m\n", "d\n")));
  slow.held = true;  // past any time limit: only the end of the test lets it go
  return {
      {"401", Op::Generate, "openai", OPENAI_CHAT,
       json_reply(401, {{"error", {{"message", "Incorrect API key provided: " + kOpenAIKey}}}}),
       "openai: the API key was refused (HTTP 401 from " + chat + "); check OPENAI_API_KEY", 401},
      {"403", Op::Generate, "openai", OPENAI_CHAT,
       json_reply(403, {{"error", {{"message", "key " + kOpenAIKey + " has no access to gpt-5"}}}}),
       "openai: access denied (HTTP 403 from " + chat + "): key [redacted] has no access to gpt-5",
       403},
      {"429", Op::Generate, "openai", OPENAI_CHAT, retry,
       "openai: rate limit or quota exceeded (HTTP 429 from " + chat +
           "): Rate limit reached for gpt-5; retry after 20 s",
       429},
      {"500 html", Op::Generate, "openai", OPENAI_CHAT,
       ScriptedReply{500,
                     "<html>\n<b>Internal error</b> for " + kOpenAIKey + "\n</html>",
                     "text/html",
                     {},
                     false},
       "openai: the provider failed (HTTP 500 from " + chat +
           "): <html> <b>Internal error</b> for [redacted] </html>",
       500},
      {"503", Op::Generate, "google", GEMINI_GENERATE,
       json_reply(503, {{"error", {{"code", 503}, {"message", "The model is overloaded."}}}}),
       "google: the provider failed (HTTP 503 from " + gemini + "): The model is overloaded.", 503},
      {"gemini bad key", Op::Generate, "google", GEMINI_GENERATE,
       json_reply(400, {{"error",
                         {{"code", 400},
                          {"message", "API key not valid. Please pass a valid API key."},
                          {"status", "INVALID_ARGUMENT"}}}}),
       "google: request refused (HTTP 400 from " + gemini +
           "): API key not valid. Please pass a valid API key.",
       400},
      {"ollama 404", Op::Generate, "ollama", OLLAMA_CHAT,
       json_reply(404, {{"error", "model \"llama3.1\" not found, try pulling it first"}}),
       "ollama: request refused (HTTP 404 from POST http://127.0.0.1:{P}/api/chat): model "
       "\"llama3.1\" not found, try pulling it first",
       404},
      {"malformed JSON", Op::Generate, "openai", OPENAI_CHAT,
       ScriptedReply{200, "{\"choices\": [" + kOpenAIKey, "application/json", {}, false},
       "openai: malformed reply from " + chat +
           ": not JSON (it begins \"{\"choices\": [[redacted]\")",
       0},
      {"empty body", Op::Generate, "openai", OPENAI_CHAT,
       ScriptedReply{200, "", "text/plain", {}, false},
       "openai: malformed reply from " + chat + ": the body is empty, not JSON", 0},
      {"no choices", Op::Generate, "openai", OPENAI_CHAT, json_reply(200, {{"id", "x"}}),
       "openai: malformed reply from " + chat + ": no list \"choices\"", 0},
      {"refusal", Op::Generate, "openai", OPENAI_CHAT,
       json_reply(200, {{"choices", json::array({{{"message",
                                                   {{"role", "assistant"},
                                                    {"content", nullptr},
                                                    {"refusal", "I can't help with that."}}},
                                                  {"finish_reason", "stop"}}})}}),
       "openai: model 'gpt-5' refused to answer: I can't help with that.", 0},
      {"gemini blocked", Op::Generate, "google", GEMINI_GENERATE,
       json_reply(200, {{"promptFeedback", {{"blockReason", "SAFETY"}}}}),
       "google: the prompt was blocked (SAFETY)", 0},
      {"ollama no message", Op::Generate, "ollama", OLLAMA_CHAT, json_reply(200, {{"done", true}}),
       "ollama: malformed reply from POST http://127.0.0.1:{P}/api/chat: no message", 0},
      {"no mod block", Op::Generate, "openai", OPENAI_CHAT,
       json_reply(200, openai_answer("Data only:\n```dat\nn = 3;\n```\n")),
       "openai: the answer of model 'gpt-5' holds no ```mod block (the model file)", 0},
      {"no dat block", Op::Generate, "google", GEMINI_GENERATE,
       json_reply(200, gemini_answer("```mod\ndvar int x;\n```\n")),
       "google: the answer of model 'gemini-2.5-flash' holds no ```dat block (the data file)", 0},
      {"cut off", Op::Generate, "ollama", OLLAMA_CHAT,
       json_reply(200, ollama_answer("```mod\ndvar int x;\nmaximize", "length")),
       "ollama: the answer of model 'llama3.1' holds neither a ```mod nor a ```dat block; it was "
       "cut off at the model's length limit",
       0},
      {"time limit", Op::Generate, "openai", OPENAI_CHAT, slow,
       "openai: cannot reach " + chat +
           ": no complete reply (the connection was closed or the time limit of 1 s passed)",
       0},
      {"feedback 429", Op::Feedback, "google", GEMINI_GENERATE,
       json_reply(429, {{"error", {{"message", "Resource has been exhausted " + kGeminiKey}}}}),
       "google: rate limit or quota exceeded (HTTP 429 from " + gemini +
           "): Resource has been exhausted [redacted]",
       429},
      {"list 401", Op::List, "google", GEMINI_MODELS,
       json_reply(401, {{"error", {{"message", "bad key " + kGeminiKey}}}}),
       "google: the API key was refused (HTTP 401 from GET "
       "http://127.0.0.1:{P}/v1beta/models); check GEMINI_API_KEY",
       401},
      {"list 500", Op::List, "openai", OPENAI_MODELS,
       json_reply(500, {{"error", {{"message", "upstream " + kOpenAIKey + " failed"}}}}),
       "openai: the provider failed (HTTP 500 from GET http://127.0.0.1:{P}/v1/models): upstream "
       "[redacted] failed",
       500},
      {"list malformed", Op::List, "ollama", OLLAMA_TAGS, json_reply(200, {{"models", "none"}}),
       "ollama: malformed reply from GET http://127.0.0.1:{P}/api/tags: no list \"models\"", 0},
      {"list entry without id", Op::List, "openai", OPENAI_MODELS,
       json_reply(200, {{"data", json::array({{{"object", "model"}}})}}),
       "openai: malformed reply from GET http://127.0.0.1:{P}/v1/models: no text in data[].id", 0},
  };
}

class ProviderErrorsTest : public GenaiTest {
 protected:
  // Runs the operation of `c` and returns the ProviderError it raised (fails the test otherwise).
  std::optional<ProviderError> run(const ErrorCase& c) {
    GenaiContext ctx = context([](const std::string&, const std::string&) {});
    ctx.timeouts.generate_read = 1;
    std::string mod = dir.file("e.mod"), dat = dir.file("e.dat");
    try {
      switch (c.op) {
        case Op::Generate:
          outputs.push_back(py_repr(
              platform::generative_solve("p", mod, dat, 5, true, std::nullopt, c.provider, ctx)));
          break;
        case Op::Feedback:
          write_file(mod, "dvar int x;\n");
          write_file(dat, "");
          outputs.push_back(
              py_repr(platform::generative_feedback("q", mod, dat, std::nullopt, c.provider, ctx)));
          break;
        case Op::List:
          if (c.provider == "openai") platform::list_openai_models(std::nullopt, ctx);
          if (c.provider == "google") platform::list_gemini_models(std::nullopt, ctx);
          if (c.provider == "ollama") platform::list_ollama_models(std::nullopt, ctx);
          break;
      }
    } catch (const ProviderError& e) {
      outputs.push_back(e.what());
      return e;
    }
    ADD_FAILURE() << "no ProviderError";
    return std::nullopt;
  }

  std::vector<std::string> outputs;
};

TEST_F(ProviderErrorsTest, EachFailureBecomesOneClearError) {
  for (const ErrorCase& c : error_cases()) {
    SCOPED_TRACE(c.name);
    fake.script(c.route, c.reply);
    std::optional<ProviderError> e = run(c);
    ASSERT_TRUE(e.has_value());
    EXPECT_EQ(std::string(e->what()), replace_all(c.message, "{P}", std::to_string(fake.port())));
    EXPECT_EQ(e->status(), c.status);
    EXPECT_EQ(e->type_name(), "ProviderError");
  }
}

// A port on which nothing listens: bound, never listening, so connections are refused.
class ClosedPort {
 public:
  ClosedPort() {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0)
      throw std::runtime_error("bind");
    socklen_t len = sizeof addr;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
  }
  ~ClosedPort() { ::close(fd_); }
  int port() const { return port_; }

 private:
  int fd_;
  int port_;
};

TEST_F(ProviderErrorsTest, UnreachableProvider) {
  ClosedPort closed;
  std::string origin = "http://127.0.0.1:" + std::to_string(closed.port());
  env.set("OLLAMA_HOST", origin);
  try {
    platform::list_ollama_models(std::nullopt, context());
    FAIL();
  } catch (const ProviderError& e) {
    EXPECT_EQ(std::string(e.what()),
              "ollama: cannot reach GET " + origin + "/api/tags: no connection");
  }
}

TEST_F(ProviderErrorsTest, SettingsRefusedBeforeAnyRequest) {
  struct Case {
    std::string variable;
    std::optional<std::string> value;
    std::string provider;
    std::string type;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"OPENAI_API_KEY", std::nullopt, "openai", "ProviderError",
       "OPENAI_API_KEY is not set: the openai provider needs an API key"},
      {"OPENAI_API_KEY", "  ", "openai", "ProviderError",
       "OPENAI_API_KEY is not set: the openai provider needs an API key"},
      {"GEMINI_API_KEY", std::nullopt, "google", "ProviderError",
       "GEMINI_API_KEY is not set: the google provider needs an API key"},
      {"GEMINI_API_KEY", "abc\r\nX-Injected: 1", "google", "ProviderError",
       "GEMINI_API_KEY holds a line break or another control character"},
      {"OPENAI_BASE_URL", "https://user:" + kOpenAIKey + "@gateway.example/v1", "openai",
       "ValueError",
       "OPENAI_BASE_URL must not carry credentials (user:password@); the key has its own variable"},
      {"OPENAI_BASE_URL", "ftp://gateway.example/v1", "openai", "ValueError",
       "OPENAI_BASE_URL is not an http:// or https:// address"},
      {"GEMINI_BASE_URL", "http://gateway.example/v1beta?key=" + kGeminiKey, "google", "ValueError",
       "GEMINI_BASE_URL must not carry a query or a fragment"},
      {"OLLAMA_HOST", "http://:11434", "ollama", "ValueError",
       "OLLAMA_HOST does not name a valid host and port"},
      {"OLLAMA_HOST", "127.0.0.1:99999", "ollama", "ValueError",
       "OLLAMA_HOST does not name a valid host and port"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.variable + " " + c.value.value_or("<unset>"));
    EnvGuard local;
    local.set(c.variable, c.value);
    std::string mod = dir.file("s.mod");
    try {
      platform::generative_solve("p", mod, dir.file("s.dat"), 5, true, std::nullopt, c.provider,
                                 context());
      ADD_FAILURE() << "no error";
    } catch (const PyError& e) {
      EXPECT_EQ(e.type_name(), c.type);
      EXPECT_EQ(std::string(e.what()), c.message);
    }
    EXPECT_FALSE(fs::exists(mod));
  }
  EXPECT_TRUE(fake.requests().empty());
}

TEST_F(ProviderErrorsTest, KeysAppearInNoOutput) {
  auto memory = std::make_shared<logging::MemoryHandler>();
  logging::Logger& root = logging::Logger::get();
  int old_level = root.level();
  root.set_level(logging::DEBUG);
  root.add_handler(memory);
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();

  // Successes of every operation and provider...
  std::string mod = dir.file("k.mod"), dat = dir.file("k.dat");
  for (const ProviderCase& pc : provider_cases()) {
    fake.script_json(pc.chat_route, pc.answer(pair_answer("dvar int x;\n", ""), ""));
    outputs.push_back(py_repr(
        platform::generative_solve("p", mod, dat, 5, true, std::nullopt, pc.id,
                                   context([](const std::string&, const std::string&) {}))));
    outputs.push_back(read_file(mod));
    outputs.push_back(read_file(dat));
    fake.script_json(pc.chat_route, pc.answer("fine", ""));
    outputs.push_back(
        py_repr(platform::generative_feedback("q", mod, dat, std::nullopt, pc.id, context())));
  }
  // ...and every failure, with the keys echoed back by the provider.
  for (const ErrorCase& c : error_cases()) {
    fake.script(c.route, c.reply);
    run(c);
    outputs.push_back(read_file(mod));
  }

  outputs.push_back(::testing::internal::GetCapturedStdout());
  outputs.push_back(::testing::internal::GetCapturedStderr());
  root.remove_handler(memory);
  root.set_level(old_level);
  for (const std::string& line : memory->lines) outputs.push_back(line);

  EXPECT_FALSE(memory->lines.empty());
  for (const std::string& out : outputs) {
    EXPECT_EQ(out.find(kOpenAIKey), std::string::npos) << out;
    EXPECT_EQ(out.find(kGeminiKey), std::string::npos) << out;
  }
  // The keys did travel, in their headers.
  EXPECT_EQ(fake.requests(OPENAI_CHAT)[0].header("authorization"), "Bearer " + kOpenAIKey);
  EXPECT_EQ(fake.requests(GEMINI_GENERATE)[0].header("x-goog-api-key"), kGeminiKey);
}

}  // namespace
}  // namespace zelmar::genai_testing
