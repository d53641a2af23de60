// The secret that every request to the IDE must carry, so that no other local user or web page
// can drive it.
#pragma once

#include <string>
#include <string_view>

namespace zelmar::platform::ide {

// `bytes` bytes from the kernel's cryptographic random source, as lower-case hex.
// Throws RuntimeError when no random source answers.
std::string random_hex(std::size_t bytes);

// A fresh access token: 32 random bytes, 64 hex digits.
std::string generate_access_token();

// Whether `given` equals `expected`, in time that depends only on the lengths, so that the
// comparison does not tell an attacker how many leading characters were right.
bool tokens_equal(std::string_view given, std::string_view expected);

}  // namespace zelmar::platform::ide
