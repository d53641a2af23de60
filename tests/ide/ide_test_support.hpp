// Shared pieces of the IDE tests: a scratch folder, a server running on a thread, and a fake
// back end that records what the server hands it.
#pragma once

#include <httplib.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "ide_server.hpp"
#include "platform/ide/oplide.hpp"
#include "support/files.hpp"
#include "support/scratch_dir.hpp"

namespace zelmar::platform::ide::testing {

namespace fs = std::filesystem;

using ::zelmar::testing::ScratchDir;

inline void write_file(const fs::path& p, const std::string& text) {
  fs::create_directories(p.parent_path());
  std::ofstream out(p, std::ios::binary);
  out << text;
}

using ::zelmar::testing::read_file;

// What the fake back end saw of one solve: the paths it got, what they held, their folder's mode.
struct SolveCall {
  std::string model_path;
  std::optional<std::string> data_path;
  std::string solver;
  std::string model_text;
  std::optional<std::string> data_text;
  unsigned folder_mode = 0;
  std::optional<double> timeout_seconds;
};

struct ExportCall {
  std::string model_text;
  std::optional<std::string> data_text;
  std::string solver;
};

// Records each call and answers with `result` (or throws what `fail` throws).
class FakeBackend {
 public:
  Value result = Value::dict({{"status", "optimal"}, {"objective_value", 7.0}});
  std::string code = "# generated\n";
  std::function<void()> fail;
  // Runs inside each solve, with what the server asked of it.
  std::function<void(const SolveControl&)> during_solve;

  IDEBackend backend() {
    IDEBackend b;
    b.solve = [this](const std::string& model, const std::optional<std::string>& data,
                     const std::string& solver, const SolveControl& control) {
      SolveCall call{model, data, solver, read_file(model), std::nullopt, 0, std::nullopt};
      if (data) call.data_text = read_file(*data);
      struct stat st {};
      if (::stat(fs::path(model).parent_path().c_str(), &st) == 0)
        call.folder_mode = st.st_mode & 0777;
      call.timeout_seconds = control.timeout_seconds;
      {
        std::lock_guard<std::mutex> lock(mu_);
        solves_.push_back(call);
      }
      if (during_solve) during_solve(control);
      if (fail) fail();
      return result;
    };
    b.export_script = [this](const std::string& model, const std::optional<std::string>& data,
                             const std::string& solver) {
      {
        std::lock_guard<std::mutex> lock(mu_);
        exports_.push_back({model, data, solver});
      }
      if (fail) fail();
      return code;
    };
    return b;
  }

  std::vector<SolveCall> solves() {
    std::lock_guard<std::mutex> lock(mu_);
    return solves_;
  }
  std::vector<ExportCall> exports() {
    std::lock_guard<std::mutex> lock(mu_);
    return exports_;
  }

 private:
  std::mutex mu_;
  std::vector<SolveCall> solves_;
  std::vector<ExportCall> exports_;
};

// An IDEServer answering on its own thread for the life of the object.
class RunningServer {
 public:
  RunningServer(const fs::path& root, IDEBackend backend,
                std::string token = generate_access_token(), IDEServerSettings settings = {})
      : token_(std::move(token)), server_(root, std::move(backend), token_, settings) {
    port_ = server_.bind(0);
    thread_ = std::thread([this] { server_.serve(); });
  }
  ~RunningServer() {
    server_.stop();
    if (thread_.joinable()) thread_.join();
  }

  IDEServer& server() { return server_; }
  int port() const { return port_; }
  const std::string& token() const { return token_; }

  httplib::Client client() const {
    httplib::Client c("127.0.0.1", port_);
    c.set_connection_timeout(5);
    c.set_read_timeout(20);
    return c;
  }
  httplib::Headers auth() const { return {{TOKEN_HEADER, token_}}; }

  // Waits for serve() to end (after Quit); false when it is still running after `seconds`.
  bool wait_until_stopped(double seconds) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < deadline) {
      httplib::Client c("127.0.0.1", port_);
      c.set_connection_timeout(0, 200000);
      if (!c.Get("/", auth())) {
        thread_.join();
        return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }

 private:
  // The token the server was given, as a client knows it.
  std::string token_;
  IDEServer server_;
  int port_ = 0;
  std::thread thread_;
};

inline nlohmann::json body_json(const httplib::Result& r) {
  return nlohmann::json::parse(r->body, nullptr, false);
}

inline std::string url_encode(const std::string& s) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : s) {
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~' || c == '/') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

}  // namespace zelmar::platform::ide::testing
