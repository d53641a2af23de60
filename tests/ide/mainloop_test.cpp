// OPLIDE::mainloop: prints the address, serves, and returns on Quit or on Ctrl-C.
#include <gtest/gtest.h>
#include <signal.h>

#include <atomic>
#include <future>
#include <regex>

#include "ide_test_support.hpp"
#include "shared_types/errors.hpp"
#include "shared_types/logger.hpp"

namespace zelmar::platform::ide::testing {
namespace {

// The default values double as the failure result: port 0 and an empty token mean that no usable
// address was found, so the tests check the port before they go on.
struct Address {
  int port = 0;
  std::string token;
};

Address parse_url(const std::string& url) {
  std::smatch m;
  static const std::regex re(R"(^http://127\.0\.0\.1:(\d+)/\?token=([0-9a-f]{64})$)");
  if (!std::regex_match(url, m, re)) return {};
  return {std::stoi(m[1]), m[2]};
}

// Runs mainloop on a thread; `ready` gets the address once it listens.
class RunningIde {
 public:
  RunningIde(bool debug, const fs::path& root, FakeBackend& fake) {
    IDEOptions options;
    options.root = root;
    options.open_browser = false;
    options.backend = fake.backend();
    // Runs on the mainloop thread. A promise takes one value only, so a second call would throw.
    options.on_ready = [this](const std::string& url) { ready_.set_value(url); };
    ide_ = std::make_unique<OPLIDE>(debug, options);
    done_ = std::async(std::launch::async, [this] { ide_->mainloop(); });
    // The future may be taken after the thread has started, because the promise keeps a value that
    // was set earlier. If nothing arrives in 60 seconds, url_ stays empty and address() gives port
    // 0.
    auto f = ready_.get_future();
    if (f.wait_for(std::chrono::seconds(60)) == std::future_status::ready) url_ = f.get();
  }
  // A test that stops early leaves mainloop running, so it is asked to quit here. After
  // returned_within() has returned true, done_ is no longer valid and nothing is sent.
  ~RunningIde() {
    if (done_.valid() && done_.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
      httplib::Client c("127.0.0.1", address().port);
      c.Post("/api/quit", {{TOKEN_HEADER, address().token}}, "{}", "application/json");
    }
  }
  const std::string& url() const { return url_; }
  Address address() const { return parse_url(url_); }
  // Whether mainloop came back within `seconds` (rethrows what it threw).
  bool returned_within(double seconds) {
    if (done_.wait_for(std::chrono::duration<double>(seconds)) != std::future_status::ready)
      return false;
    // get() empties the future, so this method must not be called again once it has returned true.
    done_.get();
    return true;
  }

 private:
  std::promise<std::string> ready_;
  std::unique_ptr<OPLIDE> ide_;
  // Declared after ready_ and ide_, so it is destroyed before them. The destructor of a future
  // from std::async blocks until mainloop returns, which keeps both alive for as long as the
  // thread uses them.
  std::future<void> done_;
  std::string url_;
};

TEST(Mainloop, PrintsTheAddressAndReturnsOnQuit) {
  ScratchDir dir;
  FakeBackend fake;
  ::testing::internal::CaptureStdout();
  RunningIde ide(false, dir.path(), fake);
  const Address a = ide.address();
  ASSERT_GT(a.port, 0) << "address: " << ide.url();

  httplib::Client c("127.0.0.1", a.port);
  auto page = c.Get("/", {{TOKEN_HEADER, a.token}});
  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 200);
  EXPECT_EQ(c.Get("/")->status, 403);
  auto quit = c.Post("/api/quit", {{TOKEN_HEADER, a.token}}, "{}", "application/json");
  ASSERT_TRUE(quit);
  EXPECT_EQ(quit->status, 200);
  // Waiting for the return first means that mainloop has finished printing when the captured text
  // is read.
  EXPECT_TRUE(ide.returned_within(60));
  const std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("Zelmar IDE is running at:\n    " + ide.url() + "\n"), std::string::npos)
      << out;
  EXPECT_NE(out.find(dir.path()), std::string::npos) << out;
}

// Atomic because the handler may interrupt whichever thread receives the signal.
std::atomic<int> g_host_handler_calls{0};
extern "C" void host_handler(int) { ++g_host_handler_calls; }

TEST(Mainloop, CtrlCEndsItAndTheHostsHandlerComesBack) {
  struct sigaction host {
  }, before{}, after{};
  host.sa_handler = host_handler;
  sigemptyset(&host.sa_mask);
  // Installed before the IDE starts, so that this is the handler mainloop finds and has to put
  // back.
  ASSERT_EQ(::sigaction(SIGINT, &host, &before), 0);

  ScratchDir dir;
  FakeBackend fake;
  ::testing::internal::CaptureStdout();
  RunningIde ide(false, dir.path(), fake);
  ASSERT_GT(ide.address().port, 0);
  ASSERT_EQ(::kill(::getpid(), SIGINT), 0);
  EXPECT_TRUE(ide.returned_within(60));
  ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(g_host_handler_calls.load(), 0);  // the IDE took the signal, not the host

  // A null new action only reads the current one.
  ASSERT_EQ(::sigaction(SIGINT, nullptr, &after), 0);
  EXPECT_EQ(after.sa_handler, host_handler);
  ::sigaction(SIGINT, &before, nullptr);
}

TEST(Mainloop, DebugRaisesTheLoggersAndNeverLogsTheToken) {
  logging::Logger::reset_all();
  auto memory = std::make_shared<logging::MemoryHandler>();
  memory->formatter = std::make_shared<logging::Formatter>("%(name)s %(levelname)s %(message)s");
  logging::Logger::get().add_handler(memory);
  EXPECT_FALSE(logging::Logger::get("zelmar.sparse_emitter").is_enabled_for(logging::DEBUG));

  ScratchDir dir;
  FakeBackend fake;
  ::testing::internal::CaptureStdout();
  {
    // The inner scope ends the IDE before the output capture is closed and the loggers are reset.
    RunningIde ide(true, dir.path(), fake);
    const Address a = ide.address();
    ASSERT_GT(a.port, 0);
    EXPECT_TRUE(logging::Logger::get("zelmar.sparse_emitter").is_enabled_for(logging::DEBUG));
    EXPECT_TRUE(logging::Logger::get("zelmar.ide").is_enabled_for(logging::DEBUG));
    httplib::Client c("127.0.0.1", a.port);
    // The token goes in the query here, so a logged request target would reveal it; the line
    // expected below has the path alone.
    EXPECT_EQ(c.Get("/api/files?token=" + a.token)->status, 200);
    c.Post("/api/quit", {{TOKEN_HEADER, a.token}}, "{}", "application/json");
    // Once mainloop has returned, the recorded lines can be read.
    EXPECT_TRUE(ide.returned_within(60));
    bool logged_request = false;
    for (const std::string& line : memory->lines) {
      EXPECT_EQ(line.find(a.token), std::string::npos) << line;
      if (line == "zelmar.ide DEBUG GET /api/files 200") logged_request = true;
    }
    EXPECT_TRUE(logged_request);
  }
  ::testing::internal::GetCapturedStdout();
  logging::Logger::reset_all();
}

TEST(Mainloop, ABusyPortIsAnErrorNotAHang) {
  ScratchDir dir;
  FakeBackend fake;
  // Its constructor has bound a free port before it returns, and it lives to the end of the test,
  // so the port stays taken.
  RunningServer holder(dir.path(), fake.backend());
  IDEOptions options;
  options.root = dir.path();
  options.port = holder.port();
  options.open_browser = false;
  options.backend = fake.backend();
  OPLIDE ide(false, options);
  EXPECT_THROW(ide.mainloop(), RuntimeError);
}

}  // namespace
}  // namespace zelmar::platform::ide::testing
