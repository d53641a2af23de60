// Index texts with real numerals: a real counts by its integer part, read with a decimal point
// whatever the C locale of the host says.
#include "sparse_emitter/index_arith.hpp"

#include <gtest/gtest.h>

#include "shared_types/pytext.hpp"
#include "support/comma_locale.hpp"

namespace zelmar::sparse_emitter {
namespace {

TEST(IndexArith, RealNumeralsUnderACommaDecimalLocale) {
  // A reader that stopped at the point would see 0 for 0.5e1 and 1 for 1.99e2.
  zelmar::testing::CommaDecimalLocale locale;
  if (!locale.active()) GTEST_SKIP() << "no comma-decimal locale (scripts/setup makes de_DE.UTF-8)";
  const Value n(std::int64_t{4});
  const ArithNameLookup lookup = [&](std::string_view name) -> const Value* {
    return name == "n" ? &n : nullptr;
  };
  struct Case {
    const char* text;
    std::int64_t value;
  };
  for (const Case& c :
       {Case{"0.5e1", 5}, Case{"1.99e2", 199}, Case{"12.75", 12}, Case{"-2.5e1", -25},
        Case{"n + 0.25e2", 29}, Case{"2.5e0 * n", 8}, Case{"1_0.5e1", 105}}) {
    const auto got = safe_eval_arith(c.text, lookup);
    ASSERT_TRUE(got.has_value()) << c.text << " under " << locale.name();
    EXPECT_EQ(py_repr(*got), std::to_string(c.value)) << c.text << " under " << locale.name();
  }
}

}  // namespace
}  // namespace zelmar::sparse_emitter
