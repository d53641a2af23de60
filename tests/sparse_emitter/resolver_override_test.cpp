// The replaceable parameter resolution and its scope guard.
#include <gtest/gtest.h>

#include "sparse_emitter/sparse_emitter.hpp"
#include "test_support.hpp"

namespace zelmar::sparse_emitter {
namespace {

TEST(ResolverOverride, ForwardingReplacementIsUndoneOnEveryExit) {
  SciPyCSCCodeGenerator gen(testing::model(Value::list(), "minimize", testing::num(0)));
  std::vector<bool> seen_flags;
  // Stands in for the original resolver: it records the flag it is given, so the test can tell
  // whether a call came through the replacement.
  gen._resolve_param_value = [&](const std::string& name, const Value&, const Value&, bool flag) {
    seen_flags.push_back(flag);
    return LookupResult{false, Value(name), false};
  };
  // The previous resolver is captured by value. Calling gen._resolve_param_value from inside the
  // replacement would reach the replacement itself and recurse without end.
  auto forward_with_zero_default = [](const ParamResolver& previous) {
    return [previous](const std::string& name, const Value& indices, const Value& env, bool) {
      return previous(name, indices, env, true);
    };
  };
  {
    ParamResolver previous = gen._resolve_param_value;
    ResolverOverride guard(gen, forward_with_zero_default(previous));
    EXPECT_EQ(gen._resolve_param_value("p", Value(), Value(), false).value, Value("p"));
  }
  try {
    ParamResolver previous = gen._resolve_param_value;
    ResolverOverride guard(gen, forward_with_zero_default(previous));
    gen._resolve_param_value("q", Value(), Value(), false);
    // Leaves the scope by an exception, so the guard has to restore the resolver while the stack
    // unwinds.
    throw SemanticError("evaluation failed");
  } catch (const SemanticError&) {
  }
  // Back to the original: the flag passes through unchanged again.
  gen._resolve_param_value("r", Value(), Value(), false);
  // All three calls pass false. The two made under a guard arrive as true, the last one as false.
  EXPECT_EQ(seen_flags, (std::vector<bool>{true, true, false}));
}

}  // namespace
}  // namespace zelmar::sparse_emitter
