// Test support: expected values written as Python literals, and a comparison that tells an int
// from a float and a list from a tuple (Python's == does not), with both sides shown on failure.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "shared_types/value.hpp"

namespace zelmar::testing {

// A Python literal text ({'a': [1, 2.0, (3,)], 'b': True, 'c': None}) as a Value.
Value lit(std::string_view python_literal);

// Whether a and b are the same value kind for kind, dicts compared without regard to key order.
bool same_value(const Value& a, const Value& b);

// A copy of `v` without the given keys in any dict, at every depth.
Value without_keys(const Value& v, std::initializer_list<std::string_view> keys);

::testing::AssertionResult values_equal(const char* a_expr, const char* b_expr, const Value& a,
                                        const Value& b);

}  // namespace zelmar::testing

#define EXPECT_SAME_VALUE(a, b) EXPECT_PRED_FORMAT2(::zelmar::testing::values_equal, a, b)
