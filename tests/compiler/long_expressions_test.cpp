// Explicit sums of very many terms, as generated models write them, and the bounds on how high an
// expression tree may grow.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

#include "platform/compiler/core/model_compiler.hpp"
#include "shared_types/errors.hpp"

namespace zelmar::platform {
namespace {

constexpr int kTerms = 100000;

std::int64_t coefficient(int i) { return (static_cast<std::int64_t>(i) * 7919) % 1000 + 1; }

// "dvar float+ x[1..n]; maximize c1*x[1] + ... ; subject to { cap: x[1] + ... <= k; }", with
// x[i] written as `x[i]` (indexed) or `xi` (one scalar dvar per term).
std::string long_model(int n, bool indexed) {
  auto var = [indexed](int i) {
    return indexed ? "x[" + std::to_string(i) + "]" : "x" + std::to_string(i);
  };
  std::string mod;
  if (indexed) {
    mod = "dvar float+ x[1.." + std::to_string(n) + "];\n";
  } else {
    for (int i = 1; i <= n; ++i) mod += "dvar float+ x" + std::to_string(i) + ";\n";
  }
  mod += "maximize ";
  for (int i = 1; i <= n; ++i)
    mod += (i > 1 ? " + " : "") + std::to_string(coefficient(i)) + "*" + var(i);
  mod += ";\nsubject to {\n  cap: ";
  for (int i = 1; i <= n; ++i) mod += (i > 1 ? " + " : "") + var(i);
  mod += " <= 7;\n}\n";
  return mod;
}

// The operands of a left-deep chain of '+', first to last, read without recursion.
std::vector<Value> chain_terms(const Value& top) {
  std::vector<Value> reversed;
  Value at = top;
  while (at.get("type") == Value("binop") && at.get("op") == Value("+")) {
    reversed.push_back(at.at("right"));
    at = at.at("left");
  }
  reversed.push_back(at);
  return std::vector<Value>(reversed.rbegin(), reversed.rend());
}

// The variable a term names: "x[i]" for x indexed by the literal i, else the scalar's name.
std::string variable_of(const Value& term) {
  if (term.get("type") == Value("name")) return term.at("value").as_str();
  EXPECT_EQ(term.get("type"), Value("indexed_name"));
  const Value& dims = term.at("dimensions");
  EXPECT_EQ(dims.size(), 1u);
  return term.at("name").as_str() + "[" + std::to_string(dims[0].at("value").as_int()) + "]";
}

TEST(LongExpressions, HundredThousandTermSumsParse) {
  for (bool indexed : {true, false}) {
    SCOPED_TRACE(indexed ? "indexed dvar" : "scalar dvars");
    ParsedModel m = parse_model(long_model(kTerms, indexed), std::nullopt);
    auto expected_var = [indexed](int i) {
      return indexed ? "x[" + std::to_string(i) + "]" : "x" + std::to_string(i);
    };

    const Value& objective = m.ast.at("objective");
    EXPECT_EQ(objective.at("type"), Value("maximize"));
    std::vector<Value> terms = chain_terms(objective.at("expression"));
    ASSERT_EQ(terms.size(), static_cast<std::size_t>(kTerms));
    for (int i = 1; i <= kTerms; ++i) {
      const Value& t = terms[static_cast<std::size_t>(i - 1)];
      ASSERT_EQ(t.get("op"), Value("*")) << "term " << i;
      ASSERT_EQ(t.at("left").at("value"), Value(coefficient(i))) << "term " << i;
      ASSERT_EQ(variable_of(t.at("right")), expected_var(i));
    }

    const Value* cap = nullptr;
    for (const Value& c : m.ast.at("constraints").items())
      if (c.get("label") == Value("cap")) cap = &c;
    ASSERT_NE(cap, nullptr);
    EXPECT_EQ(cap->at("op"), Value("<="));
    EXPECT_EQ(cap->at("right").at("value"), Value(7));
    std::vector<Value> row = chain_terms(cap->at("left"));
    ASSERT_EQ(row.size(), static_cast<std::size_t>(kTerms));
    for (int i = 1; i <= kTerms; ++i)
      ASSERT_EQ(variable_of(row[static_cast<std::size_t>(i - 1)]), expected_var(i));
  }
}

// "x + x + ... + x" with `plus` operators: `plus` + 1 levels high.
std::string chain_of(int plus) {
  std::string s = "x";
  for (int i = 0; i < plus; ++i) s += "+x";
  return s;
}

TEST(LongExpressions, ChainAtTheDepthLimitIsAcceptedOneLevelMoreIsRefused) {
  ModelLimits limits;
  limits.max_depth = 3000;
  EXPECT_NO_THROW(
      parse_model("dvar float x;\nminimize " + chain_of(2999) + ";", std::nullopt, limits));
  try {
    parse_model("dvar float x;\nminimize " + chain_of(3000) + ";", std::nullopt, limits);
    FAIL() << "no error";
  } catch (const SemanticError& e) {
    std::string what = e.what();
    // The 3000th '+' stands at column 9 + 2 * 3000.
    EXPECT_EQ(
        what.substr(0, what.find('\n')),
        "Syntax error at line 2, column 6009: this expression is nested too deeply or is too long "
        "(more than 3000 levels); split it, for example with sum(...) or a dexpr");
    EXPECT_EQ(e.lineno(), std::optional<int>(2));
    EXPECT_EQ(e.column(), std::optional<int>(6009));
  }
}

TEST(LongExpressions, DexprsExpandedIntoALongChainCannotPassTheLimit) {
  // Each part is within the limit; with the dexpr (1500 levels) expanded at the chain's start,
  // the tree grows a level per '+'. Lowering allows max_depth + max_nesting (2200) levels, so the
  // 700th '+' after "e + x" (column 13 + 2 * 700) is the first too high.
  ModelLimits limits;
  limits.max_depth = 2000;
  const std::string head = "dvar float x;\ndexpr float e = " + chain_of(1499) + ";\nminimize ";
  EXPECT_NO_THROW(parse_model(head + "e + " + chain_of(499) + ";", std::nullopt, limits));
  try {
    parse_model(head + "e + " + chain_of(799) + ";", std::nullopt, limits);
    FAIL() << "no error";
  } catch (const SemanticError& e) {
    std::string what = e.what();
    EXPECT_EQ(what.substr(0, what.find(':')), "Model error at line 3, column 1413");
    EXPECT_NE(
        what.find("with its dexprs expanded in place, this expression is nested too deeply (more "
                  "than 2000 levels); split it, for example with sum(...)"),
        std::string::npos)
        << what;
  }
}

}  // namespace
}  // namespace zelmar::platform
