// Trees far higher than the default stack could hold in recursive destruction, and the helper
// that gives deep recursions a stack of their own.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "shared_types/errors.hpp"
#include "shared_types/large_stack.hpp"
#include "shared_types/value.hpp"

namespace zelmar {
namespace {

constexpr int kMillion = 1000000;

// A chain `depth` containers high: each holds the next under `key` (dicts) or as its only item.
Value chain(Kind kind, int depth) {
  auto make = [kind] {
    return kind == Kind::Dict    ? Value::dict()
           : kind == Kind::Tuple ? Value::tuple({0})
                                 : Value::list();
  };
  Value root = make();
  Value at = root;
  for (int i = 1; i < depth; ++i) {
    Value next = make();
    if (kind == Kind::Dict)
      at.set("next", next);
    else if (kind == Kind::Tuple)
      at.items()[0] = next;
    else
      at.items().push_back(next);
    at = next;
  }
  return root;
}

// Height of a chain, walked without recursion.
int height(const Value& root) {
  int h = 0;
  const Value* at = &root;
  while (at) {
    ++h;
    const Value* next = nullptr;
    if (at->is_dict())
      next = at->as_dict().find(Value("next"));
    else if (at->is_sequence() && at->size() > 0 && !at->items()[0].is_int())
      next = &at->items()[0];
    at = next;
  }
  return h;
}

TEST(DeepValues, MillionDeepContainersAreReleasedOnTheDefaultStack) {
  for (Kind kind : {Kind::List, Kind::Tuple, Kind::Dict}) {
    SCOPED_TRACE(kind_name(kind));
    Value root = chain(kind, kMillion);
    EXPECT_EQ(height(root), kMillion);
    root = Value();  // the last reference: the whole chain goes here
    EXPECT_TRUE(root.is_none());
  }
}

TEST(DeepValues, MixedTreeReleasedThroughOverwriteAndScopeEnd) {
  // An expression-tree shape: dict -> list -> dict -> ..., dropped by overwriting its holder.
  Value holder = Value::dict();
  {
    Value root = Value::dict();
    Value at = root;
    for (int i = 0; i < kMillion / 2; ++i) {
      Value inner = Value::dict();
      at.set("args", Value::list({Value(i), inner}));
      at = inner;
    }
    holder.set("tree", root);
  }
  holder.set("tree", Value(0));
  EXPECT_EQ(holder.at("tree"), Value(0));
}

TEST(DeepValues, SharedPartOfAReleasedTreeSurvivesIntact) {
  Value root = chain(Kind::List, kMillion);
  // Keep the lower half alive through a second reference.
  const Value* at = &root;
  for (int i = 0; i < kMillion / 2; ++i) at = &at->items()[0];
  Value lower = *at;
  root = Value();
  EXPECT_EQ(height(lower), kMillion / 2);
  Value copy = lower;  // two references: dropping one destroys nothing
  lower = Value();
  EXPECT_EQ(height(copy), kMillion / 2);
}

// Recurses `levels` deep with a frame of about a kilobyte the optimiser cannot remove; gives
// levels + 1.
std::int64_t deep_recursion(int levels) {
  volatile char frame[1024];
  frame[0] = 1;
  if (levels == 0) return frame[0];
  return deep_recursion(levels - 1) + frame[0];
}

TEST(LargeStack, RunsRecursionTooDeepForTheDefaultStack) {
  EXPECT_FALSE(on_large_stack());
  // About 100 MiB of frames: far beyond an 8 MiB default stack.
  std::int64_t out = with_large_stack([] { return deep_recursion(100000); });
  EXPECT_EQ(out, 100001);
}

TEST(LargeStack, NestedCallsRunInPlaceAndResultsComeBack) {
  bool inner_on_large = false;
  std::string text = with_large_stack([&] {
    bool outer_on_large = on_large_stack();
    with_large_stack([&] { inner_on_large = on_large_stack(); });
    return std::string(outer_on_large ? "large" : "default");
  });
  EXPECT_EQ(text, "large");
  EXPECT_TRUE(inner_on_large);
  EXPECT_FALSE(on_large_stack());
}

TEST(LargeStack, ExceptionsReachTheCallerWithTheirKind) {
  try {
    run_with_large_stack([] { throw SemanticError("too deep", 3); });
    FAIL() << "no exception";
  } catch (const SemanticError& e) {
    EXPECT_EQ(std::string(e.what()), "too deep");
    EXPECT_EQ(e.lineno(), std::optional<int>(3));
  }
  EXPECT_THROW(with_large_stack([]() -> int { throw KeyError(Value("k")); }), KeyError);
}

}  // namespace
}  // namespace zelmar
