/*
 * Draws random bytes from the kernel, turns them into hex text for a token, and compares tokens.
 * Bytes come from getrandom, with /dev/urandom as the fallback; if the buffer cannot be filled
 * completely, random_hex throws instead of returning a partial token.
 */
#include "access_token.hpp"

#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "shared_types/errors.hpp"

namespace zelmar::platform::ide {
namespace {

// Reads from /dev/urandom where getrandom(2) is missing (old kernels, some sandboxes).
bool read_urandom(unsigned char* out, std::size_t n) {
  int fd = ::open("/dev/urandom", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  std::size_t got = 0;
  while (got < n) {
    ssize_t r = ::read(fd, out + got, n - got);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) break;
    got += static_cast<std::size_t>(r);
  }
  ::close(fd);
  return got == n;
}

bool fill_random(unsigned char* out, std::size_t n) {
  std::size_t got = 0;
  while (got < n) {
    ssize_t r = ::getrandom(out + got, n - got, 0);
    if (r < 0 && errno == EINTR) continue;
    // Bytes already delivered stay; only the missing tail is asked of the fallback, which reports
    // failure unless it fills all of it.
    if (r < 0) return read_urandom(out + got, n - got);
    got += static_cast<std::size_t>(r);
  }
  return true;
}

}  // namespace

std::string random_hex(std::size_t bytes) {
  std::vector<unsigned char> buf(bytes);
  if (!fill_random(buf.data(), bytes))
    throw RuntimeError("no cryptographic random source is available for the IDE's access token");
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes * 2);
  for (unsigned char b : buf) {
    // High half first: the byte 0x3f becomes '3' and then 'f'.
    out.push_back(kDigits[b >> 4]);
    out.push_back(kDigits[b & 0x0f]);
  }
  return out;
}

std::string generate_access_token() { return random_hex(32); }

bool tokens_equal(std::string_view given, std::string_view expected) {
  // An empty expected token matches nothing, not even an empty given one.
  if (expected.empty()) return false;
  // Walk the expected token in full whatever was given; the length difference joins the result.
  unsigned diff = given.size() == expected.size() ? 0u : 1u;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    // Positions past the end of `given` count as 0, which keeps the read in bounds.
    unsigned char g = i < given.size() ? static_cast<unsigned char>(given[i]) : 0;
    diff |= static_cast<unsigned>(g ^ static_cast<unsigned char>(expected[i]));
  }
  return diff == 0;
}

}  // namespace zelmar::platform::ide
