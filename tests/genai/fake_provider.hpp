// A stand-in for the three providers on 127.0.0.1: it speaks the endpoints we use of each API
// (OpenAI under /v1, Gemini under /v1beta, Ollama under /api), answers each request with the next
// reply scripted for its route and records what it was sent.
#pragma once

#include <httplib.h>
#include <stdlib.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/files.hpp"
#include "support/scratch_dir.hpp"

namespace zelmar::genai_testing {

namespace fs = std::filesystem;
using nlohmann::json;

// Route keys of the fake.
inline const std::string OPENAI_MODELS = "GET /v1/models";
inline const std::string OPENAI_CHAT = "POST /v1/chat/completions";
inline const std::string GEMINI_MODELS = "GET /v1beta/models";
inline const std::string GEMINI_GENERATE = "POST /v1beta/models/:generateContent";
inline const std::string OLLAMA_TAGS = "GET /api/tags";
inline const std::string OLLAMA_CHAT = "POST /api/chat";

struct ScriptedReply {
  int status = 200;
  std::string body;
  std::string content_type = "application/json";
  std::vector<std::pair<std::string, std::string>> headers;
  // Answered only once the test lets the held replies go (release_held) or the fake ends: a
  // provider that hangs for as long as the test wants.
  bool held = false;
};

struct RecordedRequest {
  std::string route;
  std::string path;  // as requested, without the query
  std::map<std::string, std::string> params;
  std::map<std::string, std::string> headers;  // names in lower case
  std::string body;
  json json_body() const { return json::parse(body); }
  std::string header(const std::string& name) const {
    auto it = headers.find(name);
    return it == headers.end() ? "" : it->second;
  }
};

class FakeProvider {
 public:
  FakeProvider() : FakeProvider(std::make_unique<httplib::Server>()) {}
  explicit FakeProvider(std::unique_ptr<httplib::Server> server) : server_(std::move(server)) {
    auto route = [this](const std::string& key) {
      return [this, key](const httplib::Request& req, httplib::Response& res) {
        answer(key, req, res);
      };
    };
    server_->Get("/v1/models", route(OPENAI_MODELS));
    server_->Post("/v1/chat/completions", route(OPENAI_CHAT));
    server_->Get("/v1beta/models", route(GEMINI_MODELS));
    server_->Post(R"(/v1beta/models/[^/]+:generateContent)", route(GEMINI_GENERATE));
    server_->Get("/api/tags", route(OLLAMA_TAGS));
    server_->Post("/api/chat", route(OLLAMA_CHAT));
    port_ = server_->bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    // The bound is on a hang only.
    for (int i = 0; i < 30000 && !server_->is_running(); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }
  ~FakeProvider() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      closing_ = true;
    }
    release_.notify_all();
    server_->stop();
    if (thread_.joinable()) thread_.join();
  }
  FakeProvider(const FakeProvider&) = delete;
  FakeProvider& operator=(const FakeProvider&) = delete;

  int port() const { return port_; }
  std::string origin() const { return "http://127.0.0.1:" + std::to_string(port_); }

  // Queues `reply` as the answer to the next request on `route`.
  void script(const std::string& route, ScriptedReply reply) {
    std::lock_guard<std::mutex> lock(mutex_);
    scripted_[route].push_back(std::move(reply));
  }
  void script_json(const std::string& route, const json& body, int status = 200) {
    script(route, ScriptedReply{status, body.dump(), "application/json", {}, false});
  }

  // Answers every request whose route has no scripted reply left (instead of a 500 error); for
  // tests whose requests come from another process in an order they do not fix.
  void respond_with(std::function<ScriptedReply(const RecordedRequest&)> responder) {
    std::lock_guard<std::mutex> lock(mutex_);
    responder_ = std::move(responder);
  }

  // Lets the held replies to the requests recorded so far go (see requests()); a reply to a
  // later request is held again.
  void release_held() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      ++releases_;
    }
    release_.notify_all();
  }

  std::vector<RecordedRequest> requests() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_;
  }
  std::vector<RecordedRequest> requests(const std::string& route) const {
    std::vector<RecordedRequest> out;
    for (const RecordedRequest& r : requests()) {
      if (r.route == route) out.push_back(r);
    }
    return out;
  }

 private:
  void answer(const std::string& key, const httplib::Request& req, httplib::Response& res) {
    ScriptedReply reply;
    std::function<ScriptedReply(const RecordedRequest&)> responder;
    RecordedRequest seen;
    int releases_before = 0;  // the releases that came before this request was recorded
    {
      std::lock_guard<std::mutex> lock(mutex_);
      releases_before = releases_;
      RecordedRequest rec;
      rec.route = key;
      rec.path = req.path;
      for (const auto& [name, value] : req.params) rec.params[name] = value;
      for (const auto& [name, value] : req.headers) {
        std::string lower = name;
        for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        rec.headers[lower] = value;
      }
      rec.body = req.body;
      seen = rec;
      requests_.push_back(std::move(rec));
      auto& queue = scripted_[key];
      if (queue.empty() && responder_) {
        responder = responder_;
      } else if (queue.empty()) {
        reply.status = 500;
        reply.body = R"({"error": "the fake has no reply scripted"})";
      } else {
        reply = queue.front();
        queue.pop_front();
      }
    }
    if (responder) reply = responder(seen);
    if (reply.held) {
      std::unique_lock<std::mutex> lock(mutex_);
      release_.wait(lock, [&] { return closing_ || releases_ > releases_before; });
    }
    res.status = reply.status;
    for (const auto& [name, value] : reply.headers) res.set_header(name, value);
    res.set_content(reply.body, reply.content_type);
  }

  std::unique_ptr<httplib::Server> server_;
  int port_ = 0;
  std::thread thread_;
  mutable std::mutex mutex_;
  std::map<std::string, std::deque<ScriptedReply>> scripted_;
  std::vector<RecordedRequest> requests_;
  std::function<ScriptedReply(const RecordedRequest&)> responder_;
  std::condition_variable release_;
  int releases_ = 0;
  bool closing_ = false;
};

// The providers' success bodies for one answer text.
inline json openai_answer(const std::string& text, const std::string& finish = "stop") {
  return {{"id", "chatcmpl-1"},
          {"object", "chat.completion"},
          {"choices", json::array({{{"index", 0},
                                    {"message", {{"role", "assistant"}, {"content", text}}},
                                    {"finish_reason", finish}}})}};
}
inline json gemini_answer(const std::string& text, const std::string& finish = "STOP") {
  return {
      {"candidates",
       json::array({{{"content", {{"role", "model"}, {"parts", json::array({{{"text", text}}})}}},
                     {"finishReason", finish}}})}};
}
inline json ollama_answer(const std::string& text, const std::string& done_reason = "stop") {
  return {{"model", "m"},
          {"message", {{"role", "assistant"}, {"content", text}}},
          {"done", true},
          {"done_reason", done_reason}};
}

// An answer that carries a model file and a data file the way we ask for them.
inline std::string pair_answer(const std::string& mod, const std::string& dat) {
  return "Here is the pair.\n\n```mod\n" + mod + "```\n\n```dat\n" + dat + "```\n";
}

// Sets environment variables for one test and puts the old values back afterwards.
class EnvGuard {
 public:
  void set(const std::string& name, const std::optional<std::string>& value) {
    if (saved_.find(name) == saved_.end()) {
      const char* old = ::getenv(name.c_str());
      saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
    }
    if (value) {
      ::setenv(name.c_str(), value->c_str(), 1);
    } else {
      ::unsetenv(name.c_str());
    }
  }
  ~EnvGuard() {
    for (const auto& [name, value] : saved_) {
      if (value) {
        ::setenv(name.c_str(), value->c_str(), 1);
      } else {
        ::unsetenv(name.c_str());
      }
    }
  }

 private:
  std::map<std::string, std::optional<std::string>> saved_;
};

using ::zelmar::testing::ScratchDir;

using ::zelmar::testing::read_file;

using ::zelmar::testing::write_file;

}  // namespace zelmar::genai_testing
