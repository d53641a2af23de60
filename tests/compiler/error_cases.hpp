// Test support: a faulty model (and data) with the refusal it must get, and the name GoogleTest
// shows for a case of a table whose rows carry a `name`.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <optional>
#include <string>
#include <string_view>

#include "platform/compiler/core/model_compiler.hpp"
#include "shared_types/errors.hpp"

namespace zelmar::platform::test_cases {

struct ErrorCase {
  const char* name;
  const char* mod;
  const char* dat;  // null: no data file
  int line;
  int column;
  const char* message;
};

// The case's model (with its data) is refused with a SemanticError of its whole message, line
// and column.
inline void expect_refusal(const ErrorCase& c) {
  std::optional<std::string_view> dat;
  if (c.dat) dat = c.dat;
  try {
    parse_model(c.mod, dat);
    FAIL() << "no error for: " << c.mod;
  } catch (const SemanticError& e) {
    EXPECT_EQ(std::string(e.what()), c.message);
    EXPECT_EQ(e.lineno(), c.line);
    EXPECT_EQ(e.column(), c.column);
  }
}

// The case's name with every character GoogleTest does not take in a test name as '_'.
template <typename Case>
std::string case_name(const ::testing::TestParamInfo<Case>& info) {
  std::string n;
  for (const char* p = info.param.name; *p; ++p)
    n += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
  return n;
}

}  // namespace zelmar::platform::test_cases
