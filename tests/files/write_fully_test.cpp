// Writing whole buffers to descriptors: interrupted and short writes are carried on, failures are
// reported by their errno, and a socket whose peer has gone does not raise SIGPIPE.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <string>
#include <thread>

#include "platform/files/text_file.hpp"

namespace zelmar::platform {
namespace {

void on_signal(int) {}

// A handler installed without SA_RESTART, so that a signal makes a blocked write return early.
class InterruptingSignal {
 public:
  InterruptingSignal() {
    struct sigaction sa {};
    sa.sa_handler = on_signal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = 0;
    ::sigaction(SIGUSR1, &sa, &old_);
  }
  ~InterruptingSignal() { ::sigaction(SIGUSR1, &old_, nullptr); }

 private:
  struct sigaction old_ {};
};

std::string pattern(std::size_t n) {
  std::string bytes(n, '\0');
  for (std::size_t i = 0; i < n; ++i) bytes[i] = static_cast<char>((i * 7919) % 251);
  return bytes;
}

TEST(WriteFully, CarriesOnThroughSignalsAndShortWrites) {
  // Far more than a pipe holds, read slowly, while the writer is interrupted again and again: a
  // write interrupted before it moved anything fails with EINTR, one interrupted later returns
  // short, and both must be carried on from where they stopped.
  InterruptingSignal handler;
  struct Case {
    const char* channel;
    bool socket;
  };
  for (const Case& c : {Case{"pipe", false}, Case{"socket", true}}) {
    int fds[2];
    ASSERT_EQ(c.socket ? ::socketpair(AF_UNIX, SOCK_STREAM, 0, fds) : ::pipe(fds), 0);
    const std::string sent = pattern(std::size_t{4} << 20);
    std::string received;
    std::thread reader([&] {
      char buf[4096];
      for (;;) {
        ssize_t got = ::read(fds[0], buf, sizeof buf);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        received.append(buf, static_cast<std::size_t>(got));
        if (received.size() % (std::size_t{64} * 4096) == 0)
          std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    });
    std::atomic<bool> writing{true};
    const pthread_t writer = ::pthread_self();
    std::thread interrupter([&] {
      while (writing) {
        ::pthread_kill(writer, SIGUSR1);
        std::this_thread::sleep_for(std::chrono::microseconds(200));
      }
    });
    const int err = c.socket ? send_fully(fds[1], sent) : write_fully(fds[1], sent);
    writing = false;
    interrupter.join();
    ::close(fds[1]);
    reader.join();
    ::close(fds[0]);
    EXPECT_EQ(err, 0) << c.channel;
    EXPECT_EQ(received.size(), sent.size()) << c.channel;
    EXPECT_TRUE(received == sent) << c.channel << ": the bytes arrived changed or out of order";
  }
}

TEST(WriteFully, ReportsTheFailureByItsErrno) {
  EXPECT_EQ(write_fully(-1, "x"), EBADF);
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  EXPECT_EQ(write_fully(fds[0], "x"), EBADF);  // the read end
  EXPECT_EQ(write_fully(fds[1], ""), 0);       // nothing to write is no failure
  ::close(fds[0]);
  ::close(fds[1]);
  int null_fd = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  ASSERT_GE(null_fd, 0);
  EXPECT_EQ(write_fully(null_fd, pattern(1 << 16)), 0);
  EXPECT_EQ(send_fully(null_fd, "x"), ENOTSOCK);
  ::close(null_fd);
}

TEST(SendFully, APeerThatHasGoneIsAnErrorNotASignal) {
  // SIGPIPE's default action would end the test process here.
  int fds[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
  ::close(fds[1]);
  EXPECT_EQ(send_fully(fds[0], "gone"), EPIPE);
  ::close(fds[0]);
}

}  // namespace
}  // namespace zelmar::platform
