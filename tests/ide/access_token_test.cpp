/*
 * Checks that generated tokens are 64 lowercase hex digits that do not repeat, and that the
 * comparison accepts nothing but an exact match.
 */
#include "access_token.hpp"

#include <gtest/gtest.h>

#include <set>

namespace zelmar::platform::ide {
namespace {

TEST(AccessToken, IsSixtyFourHexDigitsAndFreshEachTime) {
  std::set<std::string> seen;
  for (int i = 0; i < 64; ++i) {
    const std::string t = generate_access_token();
    ASSERT_EQ(t.size(), 64u);
    EXPECT_EQ(t.find_first_not_of("0123456789abcdef"), std::string::npos) << t;
    seen.insert(t);
  }
  // The set drops duplicates, so a size of 64 means that no two tokens were equal.
  EXPECT_EQ(seen.size(), 64u);
  // Every hex digit turns up over 64 tokens (4096 digits): the bytes are not from a narrow range.
  std::set<char> digits;
  for (const std::string& t : seen) digits.insert(t.begin(), t.end());
  // With uniform digits, the chance of missing one is about 16 × (15/16)^4096, too small to make
  // this fail by luck.
  EXPECT_EQ(digits.size(), 16u);
}

TEST(AccessToken, ComparisonAcceptsOnlyTheExactToken) {
  const std::string token = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";
  struct Case {
    std::string given;
    bool equal;
  };
  // Several wrong tokens keep the length of 64, so a length check alone cannot reject them: they
  // differ in the first digit, the last (f to e), letter case, or a NUL at index 32.
  const std::vector<Case> cases = {
      {token, true},
      {"", false},
      {token.substr(0, 63), false},
      {token + "0", false},
      {"1" + token.substr(1), false},
      {token.substr(0, 63) + "e", false},
      {std::string(64, '0'), false},
      {"0123456789ABCDEF0123456789abcdef0123456789abcdef0123456789abcdef", false},
      {token.substr(0, 32) + std::string(1, '\0') + token.substr(33), false},
  };
  for (const Case& c : cases) EXPECT_EQ(tokens_equal(c.given, token), c.equal) << c.given;
  EXPECT_FALSE(tokens_equal("", ""));  // an empty expected token never matches
}

}  // namespace
}  // namespace zelmar::platform::ide
