// Providers (or what poses as one) that misbehave: replies too large on the wire or once unpacked,
// replies trickled a byte at a time, plain http:// to another machine, and the key echoed back in
// any letter case in answers, model names and reasons.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <zlib.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <stdexcept>

#include "genai_fixture.hpp"
#include "platform/genai/http_client.hpp"

namespace zelmar::genai_testing {
namespace {

using Clock = std::chrono::steady_clock;
using platform::ProviderError;

// A server on 127.0.0.1 that answers every request by calling `reply` with a send function, so a
// test can write any bytes at any pace (it stops when the client goes).
class RawReplyServer {
 public:
  using Send = std::function<bool(const std::string&)>;
  // `reply` runs on the server's thread, and the tests' lambdas capture locals by reference, so
  // whatever they use must be declared before the server and outlive it.
  explicit RawReplyServer(std::function<void(const Send&)> reply) : reply_(std::move(reply)) {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // Zeroed, so the port is 0 and the kernel picks a free one at bind.
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    ::inet_pton(AF_INET, "127.0.0.1", &addr.sin_addr);
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0)
      throw std::runtime_error("bind");
    ::listen(fd_, 8);
    // Asks which port was picked. The socket already listens by now, so a client that connects
    // right after construction is queued even if the thread has not started.
    socklen_t len = sizeof addr;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    // Started last, because run() uses fd_ from its first step.
    thread_ = std::thread([this] { run(); });
  }
  ~RawReplyServer() {
    // The order matters: the flag makes the loop and any running reply end, the shutdown wakes a
    // waiting poll, and the descriptor is closed only after the join, when the thread can no
    // longer use it.
    stop_ = true;
    ::shutdown(fd_, SHUT_RDWR);
    thread_.join();
    ::close(fd_);
  }
  std::string origin() const { return "http://127.0.0.1:" + std::to_string(port_); }

 private:
  // Serves one connection at a time and one request on each, then closes it. A slow reply
  // therefore keeps later clients waiting in the queue.
  void run() {
    while (!stop_) {
      pollfd p{fd_, POLLIN, 0};
      // The 100 ms timeout brings the loop back to look at stop_ even when no client comes.
      if (::poll(&p, 1, 100) <= 0) continue;
      int c = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (c < 0) continue;
      // The request: headers and, with a length, the body.
      std::string in;
      char buf[65536];
      // A single recv may stop in the middle of the headers or reach into the body, so bytes are
      // collected until the blank line appears.
      while (in.find("\r\n\r\n") == std::string::npos) {
        ssize_t got = ::recv(c, buf, sizeof buf, 0);
        if (got <= 0) break;
        in.append(buf, static_cast<std::size_t>(got));
      }
      // Looks for two spellings of the header name. Both are 16 characters long with the colon and
      // space, so the number starts at the same offset.
      std::size_t at = in.find("content-length: ");
      if (at == std::string::npos) at = in.find("Content-Length: ");
      if (at != std::string::npos) {
        // Total bytes to expect: with the blank line at 196 and a length of 50, 196 + 4 + 50 =
        // 250. What already arrived with the headers counts towards it.
        std::size_t need = in.find("\r\n\r\n") + 4 + std::stoul(in.substr(at + 16));
        while (in.size() < need) {
          ssize_t got = ::recv(c, buf, sizeof buf, 0);
          if (got <= 0) break;
          in.append(buf, static_cast<std::size_t>(got));
        }
      }
      // False means the client has gone, the server is stopping or not all bytes went out; replies
      // use it to end their loops. MSG_NOSIGNAL is needed because a client that hangs up early
      // would otherwise kill the test process with SIGPIPE.
      reply_([&](const std::string& bytes) {
        return !stop_ && ::send(c, bytes.data(), bytes.size(), MSG_NOSIGNAL) ==
                             static_cast<ssize_t>(bytes.size());
      });
      ::close(c);
    }
  }

  std::function<void(const Send&)> reply_;
  int fd_ = -1;
  int port_ = 0;
  // Atomic because the destructor sets it while the server's thread reads it.
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

std::string gzip(const std::string& data) {
  z_stream zs{};
  // Adding 16 to the window bits of 15 makes zlib write a gzip header and trailer in place of its
  // own.
  deflateInit2(&zs, 9, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY);
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  zs.avail_in = static_cast<uInt>(data.size());
  // deflateBound gives the largest size the output can take, so one deflate call with Z_FINISH
  // completes. The string is cut to the real size afterwards.
  std::string out(deflateBound(&zs, data.size()), '\0');
  zs.next_out = reinterpret_cast<Bytef*>(out.data());
  zs.avail_out = static_cast<uInt>(out.size());
  deflate(&zs, Z_FINISH);
  out.resize(zs.total_out);
  deflateEnd(&zs);
  return out;
}

// The final line break closes the headers, so each header in `extra` must bring its own "\r\n".
std::string head(const std::string& extra) {
  return "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n" + extra + "\r\n";
}

class HostileProviderTest : public GenaiTest {
 protected:
  // The error of listing OpenAI's models from `server`, and how long it took.
  std::pair<std::string, double> list_error(const RawReplyServer& server) {
    env.set("OPENAI_BASE_URL", server.origin() + "/v1");
    const auto start = Clock::now();
    std::string message;
    try {
      platform::list_openai_models(std::nullopt, context());
      // FAIL() cannot be used in a function that returns a value. This records the failure and
      // goes on, and the caller gets an empty message.
      ADD_FAILURE() << "listed";
    } catch (const ProviderError& e) {
      message = e.what();
    }
    return {message, std::chrono::duration<double>(Clock::now() - start).count()};
  }
};

TEST_F(HostileProviderTest, RepliesAreCappedOnTheWireAndUnpacked) {
  const std::string place = "openai: cannot reach GET ";
  // Forty MiB of blanks pack into a few kilobytes.
  const std::string bomb = gzip(std::string(40u << 20, ' '));
  // Keeps the packed size far below the 16 MiB limit on the wire, so only the limit on the
  // unpacked size, 32 MiB against these 40, can refuse the reply.
  ASSERT_LT(bomb.size(), 100000u);
  RawReplyServer packed([&](const RawReplyServer::Send& send) {
    send(head("Content-Encoding: gzip\r\nContent-Length: " + std::to_string(bomb.size()) + "\r\n") +
         bomb);
  });
  auto [message, seconds] = list_error(packed);
  EXPECT_NE(message.find("the reply unpacks to more than 32 MiB"), std::string::npos) << message;
  EXPECT_EQ(message.rfind(place, 0), 0u) << message;

  // Announced too large: refused on its headers.
  RawReplyServer announced([&](const RawReplyServer::Send& send) {
    // Just over 16 MiB, which is 16777216 bytes.
    send(head("Content-Length: 17000000\r\n"));
    // At most 200 * 65536 = 13107200 bytes are sent, less than the cap, so a client that merely
    // counted what arrives would not give this error. The announced length has to trigger it.
    for (int i = 0; i < 200 && send(std::string(65536, ' ')); ++i) {
    }
  });
  std::tie(message, seconds) = list_error(announced);
  EXPECT_NE(message.find("the reply is larger than 16 MiB"), std::string::npos) << message;

  // Chunked, with no length at all: cut off as it passes the cap.
  RawReplyServer chunked([&](const RawReplyServer::Send& send) {
    send(head("Transfer-Encoding: chunked\r\n"));
    // Chunk sizes are written in hexadecimal: 10000 is 65536 bytes.
    const std::string chunk = "10000\r\n" + std::string(65536, ' ') + "\r\n";
    // 256 chunks make exactly 16 MiB and the 257th passes it. The 400 on offer leave room beyond
    // that, and no closing chunk is sent.
    for (int i = 0; i < 400 && send(chunk); ++i) {
    }
  });
  std::tie(message, seconds) = list_error(chunked);
  EXPECT_NE(message.find("the reply is larger than 16 MiB"), std::string::npos) << message;

  // A modest packed reply is unpacked and used.
  const std::string listing = gzip(R"({"data": [{"id": "gpt-5"}, {"id": "gpt-4o"}]})");
  RawReplyServer fine([&](const RawReplyServer::Send& send) {
    send(head("Content-Encoding: gzip\r\nContent-Length: " + std::to_string(listing.size()) +
              "\r\n") +
         listing);
  });
  // Set directly, since list_error counts a successful listing as a failure.
  env.set("OPENAI_BASE_URL", fine.origin() + "/v1");
  EXPECT_EQ(platform::list_openai_models(std::nullopt, context()),
            (std::vector<std::string>{"gpt-5", "gpt-4o"}));
}

TEST_F(HostileProviderTest, ATrickledReplyEndsAtTheCallsTimeLimit) {
  // One byte every 200 ms: never a pause as long as the time limit, never an end.
  RawReplyServer trickle([&](const RawReplyServer::Send& send) {
    // The headers are trickled too. At five bytes a second the 2 s run out within the status line,
    // so the limit must cover the wait for headers and not just the body.
    const std::string text = head("Content-Length: 100000\r\n") + std::string(100000, ' ');
    for (char c : text) {
      if (!send(std::string(1, c))) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
  });
  auto [message, seconds] = list_error(trickle);
  EXPECT_NE(message.find("the time limit of 2 s passed"), std::string::npos) << message;
  // The limit ends it at 2 s; the trickle itself would last hours.
  EXPECT_LT(seconds, 30.0);
}

TEST_F(HostileProviderTest, PlainHttpGoesOnlyToThisMachine) {
  struct Case {
    std::string variable;
    std::string value;
    std::string provider;
  };
  const std::vector<Case> cases = {
      {"OPENAI_BASE_URL", "http://api.example.com/v1", "openai"},
      {"OPENAI_BASE_URL", "http://10.0.0.5:8080/v1", "openai"},
      {"OPENAI_BASE_URL", "http://127.0.0.1.example.com/v1", "openai"},
      {"GEMINI_BASE_URL", "http://gateway.example/v1beta", "google"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    // Earlier settings stay in place: in the Gemini case OPENAI_BASE_URL still holds a refused
    // address, yet the error must name the variable of the provider in use.
    env.set(c.variable, c.value);
    try {
      platform::generative_solve("p", dir.file("m.mod"), dir.file("m.dat"), 1, true, std::nullopt,
                                 c.provider, context());
      ADD_FAILURE() << "accepted";
    } catch (const ValueError& e) {
      EXPECT_EQ(std::string(e.what()),
                c.variable +
                    " is a plain http:// address of another machine; the API key would cross "
                    "the network unencrypted: use https:// (plain http:// is for this machine "
                    "only)");
    }
  }
  for (const std::string ok : {"http://localhost:1/v1", "http://127.1.2.3:1/v1",
                               "http://[::1]:1/v1", "https://api.example.com/v1"})
    EXPECT_NO_THROW(platform::genai::parse_base_url(ok, "OPENAI_BASE_URL")) << ok;
  EXPECT_TRUE(fake.requests().empty());
}

TEST_F(HostileProviderTest, TheKeyIsBlankedOutOfEveryProviderTextInAnyCase) {
  // Puts even positions in upper case and odd ones in lower case, so "sk-test" becomes "Sk-tEsT".
  // An exact search for the key would miss it.
  auto mixed = [](std::string key) {
    for (std::size_t i = 0; i < key.size(); i += 2)
      key[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(key[i])));
    for (std::size_t i = 1; i < key.size(); i += 2)
      key[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(key[i])));
    return key;
  };
  const std::string echoed_openai = mixed(kOpenAIKey);
  const std::string echoed_gemini = mixed(kGeminiKey);
  // The order of the pushes matters, as the checks at the end go by index.
  std::vector<std::string> outputs;
  // Model names.
  fake.script_json(OPENAI_MODELS, {{"data", json::array({{{"id", "m-" + echoed_openai}}})}});
  for (const std::string& name : platform::list_openai_models(std::nullopt, context()))
    outputs.push_back(name);
  // The generated files and the feedback.
  std::string mod = dir.file("k.mod"), dat = dir.file("k.dat");
  // The model file carries the key in mixed case and the data file carries it exactly as set, so
  // both forms go through the file output.
  fake.script_json(OPENAI_CHAT, openai_answer(pair_answer("// " + echoed_openai + "\ndvar int x;\n",
                                                          "// " + kOpenAIKey + "\n")));
  // The check accepts anything, so one reply is enough and the files are kept as written.
  platform::generative_solve("p", mod, dat, 1, true, std::nullopt, "openai",
                             context([](const std::string&, const std::string&) {}));
  outputs.push_back(read_file(mod));
  outputs.push_back(read_file(dat));
  fake.script_json(GEMINI_GENERATE, gemini_answer("the key is " + echoed_gemini));
  outputs.push_back(
      platform::generative_feedback("q", mod, dat, std::nullopt, "google", context()).as_str());
  // Reasons quoted in errors.
  fake.script_json(GEMINI_GENERATE, {{"promptFeedback", {{"blockReason", echoed_gemini}}}});
  try {
    // If this did not throw, nothing would be added, and the count of six below would catch it.
    platform::generative_feedback("q", mod, dat, std::nullopt, "google", context());
  } catch (const ProviderError& e) {
    outputs.push_back(e.what());
  }
  // An answer with a refusal in place of content, which puts the key into the reason that the
  // error quotes.
  fake.script_json(OPENAI_CHAT,
                   {{"choices", json::array({{{"message", {{"refusal", echoed_openai}}}}})}});
  try {
    platform::generative_feedback("q", mod, dat, std::nullopt, "openai", context());
  } catch (const ProviderError& e) {
    outputs.push_back(e.what());
  }
  ASSERT_EQ(outputs.size(), 6u);
  EXPECT_EQ(outputs[0], "m-[redacted]");
  EXPECT_EQ(outputs[1], "// [redacted]\ndvar int x;\n");
  EXPECT_EQ(outputs[2], "// [redacted]\n");
  EXPECT_EQ(outputs[3], "the key is [redacted]");
  EXPECT_EQ(outputs[4], "google: the prompt was blocked ([redacted])");
  // The refusal's error, the sixth output, has no exact comparison above; this sweep is its check.
  // Both sides are lowered so that a key left in any letter case is found.
  for (const std::string& out : outputs) {
    std::string lower = out;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // Copied by value, because the loop below changes the key in place.
    for (std::string key : {kOpenAIKey, kGeminiKey}) {
      for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      EXPECT_EQ(lower.find(key), std::string::npos) << out;
    }
  }
}

}  // namespace
}  // namespace zelmar::genai_testing
