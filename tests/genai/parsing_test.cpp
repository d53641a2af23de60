// The small readers of the package: base addresses and OLLAMA_HOST, the two files in an answer,
// URL components and the blanking of secrets.
#include <gtest/gtest.h>

#include "platform/genai/http_client.hpp"
#include "platform/genai/reply_files.hpp"

namespace zelmar::platform::genai {
namespace {

TEST(BaseUrlTest, AcceptedForms) {
  struct Case {
    std::string url;
    std::string origin;
    std::string path;
  };
  const std::vector<Case> cases = {
      {"https://api.openai.com/v1", "https://api.openai.com", "/v1"},
      {"http://127.0.0.1:8080/v1/", "http://127.0.0.1:8080", "/v1"},
      {"  HTTPS://gateway.example:8443/openai/v1//  ", "https://gateway.example:8443",
       "/openai/v1"},
      {"http://localhost:4000", "http://localhost:4000", ""},
      {"http://[::1]:9000/v1beta", "http://[::1]:9000", "/v1beta"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    BaseUrl b = parse_base_url(c.url, "OPENAI_BASE_URL");
    EXPECT_EQ(b.origin, c.origin);
    EXPECT_EQ(b.path, c.path);
  }
}

TEST(BaseUrlTest, OllamaHostForms) {
  struct Case {
    std::string value;
    std::string origin;
    std::string path;
  };
  const std::vector<Case> cases = {
      {"127.0.0.1:11500", "http://127.0.0.1:11500", ""},
      {"ollama.lan", "http://ollama.lan:11434", ""},
      {"0.0.0.0", "http://0.0.0.0:11434", ""},
      {"http://ollama.lan", "http://ollama.lan:80", ""},
      {"https://ollama.example/proxy/", "https://ollama.example:443", "/proxy"},
      {"http://127.0.0.1:11434", "http://127.0.0.1:11434", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    BaseUrl b = parse_ollama_host(c.value);
    EXPECT_EQ(b.origin, c.origin);
    EXPECT_EQ(b.path, c.path);
  }
}

TEST(BaseUrlTest, RefusedFormsDoNotQuoteTheValue) {
  struct Case {
    std::string url;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"api.openai.com/v1", "X_BASE_URL is not an http:// or https:// address"},
      {"file:///etc/passwd", "X_BASE_URL is not an http:// or https:// address"},
      {"http://u:secret@host/v1",
       "X_BASE_URL must not carry credentials (user:password@); the key has its own variable"},
      {"http://host/v1?token=secret", "X_BASE_URL must not carry a query or a fragment"},
      {"http://host:0/v1", "X_BASE_URL does not name a valid host and port"},
      {"http://host:80a/v1", "X_BASE_URL does not name a valid host and port"},
      {"http://ho st/v1", "X_BASE_URL does not name a valid host and port"},
      {"http:///v1", "X_BASE_URL does not name a valid host and port"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    try {
      parse_base_url(c.url, "X_BASE_URL");
      ADD_FAILURE() << "accepted";
    } catch (const ValueError& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
    }
  }
}

TEST(ReplyFilesTest, FindsTheTwoBlocks) {
  struct Case {
    std::string name;
    std::string reply;
    std::optional<std::string> mod;
    std::optional<std::string> dat;
  };
  const std::vector<Case> cases = {
      {"plain", "Intro\n```mod\ndvar int x;\n```\ntext\n```dat\nn = 1;\n```\n", "dvar int x;\n",
       "n = 1;\n"},
      {"upper case, tildes, indented fence, CRLF",
       "~~~MOD\r\na;\r\n~~~\r\n   ```Dat extra words\r\nb;\r\n   ```\r\n", "a;\n", "b;\n"},
      {"empty data block", "```mod\nm;\n```\n```dat\n```", "m;\n", ""},
      {"last block of a kind wins", "```mod\nold;\n```\n```mod\nnew;\n```\n```dat\nd;\n```",
       "new;\n", "d;\n"},
      {"a longer fence holds a shorter one", "````mod\n```\ninner\n````\n```dat\n```\n",
       "```\ninner\n", ""},
      {"other languages are ignored", "```python\nprint(1)\n```\n```opl\nx;\n```", std::nullopt,
       std::nullopt},
      {"a block left open does not count", "```mod\nm;\n```\n```dat\nn = 1;\n", "m;\n",
       std::nullopt},
      {"fence needs three marks", "``mod\nm;\n``\n", std::nullopt, std::nullopt},
      {"closing fence must be bare", "```mod\nm;\n```mod\n```\n", "m;\n```mod\n", std::nullopt},
      {"four-space indent is no fence", "    ```mod\nm;\n    ```\n", std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ReplyFiles f = extract_reply_files(c.reply);
    EXPECT_EQ(f.model_text, c.mod);
    EXPECT_EQ(f.data_text, c.dat);
  }
}

TEST(HttpTextTest, UrlComponentAndBlankOut) {
  EXPECT_EQ(url_component("gemini-2.5-flash_x~"), "gemini-2.5-flash_x~");
  EXPECT_EQ(url_component("a/b?c#d e:f%"), "a%2Fb%3Fc%23d%20e%3Af%25");
  EXPECT_EQ(url_component("\xC3\xA9"), "%C3%A9");
  EXPECT_EQ(blank_out("k=abc; again abcabc", "abc"), "k=[redacted]; again [redacted][redacted]");
  EXPECT_EQ(blank_out("nothing", ""), "nothing");
}

}  // namespace
}  // namespace zelmar::platform::genai
