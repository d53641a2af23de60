// The shared table of rule cases (tests/rules/cases.tsv), through the default back end's lowering:
// each comparison as normal_comparison states it for its truth column's rows, with its margin,
// and the big-M that big_m_of_linear gives it. The Gurobi script's helpers read the same table
// (tests/script_python/test_rule_cases.py); the expected values are worked out by hand there.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "constraint_test_support.hpp"
#include "shared_types/numeric_rules.hpp"
#include "sparse_emitter/constraints/constraint_support.hpp"

namespace zelmar::sparse_emitter::ctest {
namespace {

std::vector<std::string> split(const std::string& text, char by) {
  std::vector<std::string> out;
  std::string part;
  std::istringstream in(text);
  while (std::getline(in, part, by)) out.push_back(part);
  if (!text.empty() && text.back() == by) out.emplace_back();
  return out;
}

std::vector<std::string> words(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

// A number of the table: a decimal literal, or a product or quotient of them read left to right
// in double arithmetic (as the Python test reads it).
double number(const std::string& text) {
  double value = 0.0;
  char op = 0;
  std::size_t start = 0;
  for (std::size_t at = 0; at <= text.size(); ++at) {
    if (at < text.size() && (at == start || (text[at] != '*' && text[at] != '/'))) continue;
    const std::string piece = text.substr(start, at - start);
    char* end = nullptr;
    const double part = std::strtod(piece.c_str(), &end);
    if (end != piece.c_str() + piece.size()) ADD_FAILURE() << "not a number: " << text;
    value = op == 0 ? part : op == '*' ? value * part : value / part;
    if (at < text.size()) op = text[at], start = at + 1;
  }
  return value;
}

struct RuleCase {
  std::string name, columns, c, op, coefficients, stated_op, stated_c, margin, lo, hi, pins;
};

std::vector<RuleCase> read_cases() {
  std::ifstream in(RULE_CASES);
  EXPECT_TRUE(in.good()) << RULE_CASES;
  std::vector<RuleCase> out;
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    const std::vector<std::string> f = split(line, '\t');
    if (f.size() != 10 && f.size() != 11) {
      ADD_FAILURE() << "a case has 10 fields, or 11 with its pinning rows: " << line;
      continue;
    }
    out.push_back(
        {f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7], f[8], f[9], f.size() == 11 ? f[10] : ""});
  }
  return out;
}

bool close(double actual, double expected, double rel) {
  return std::fabs(actual - expected) <= rel * std::max(1.0, std::fabs(expected));
}

TEST(RuleCases, TheTableHoldsItsCases) { EXPECT_GE(read_cases().size(), 20u); }

TEST(RuleCases, TheLoweringStatesEveryCaseAsTheTableDoes) {
  for (const RuleCase& k : read_cases()) {
    SCOPED_TRACE(k.name);
    std::vector<Column> columns;
    CoefMap a;
    for (const std::string& column : split(k.columns, ';')) {
      const std::vector<std::string> w = words(column);
      ASSERT_EQ(w.size(), 4u) << column;
      const std::string name = "x" + std::to_string(columns.size());
      const double low = number(w[2]), high = number(w[3]);
      columns.push_back({name, std::isfinite(low) ? Value(low) : Value(),
                         std::isfinite(high) ? Value(high) : Value(), w[1] != "cont"});
      // A column of coefficient 0 stands in the pinning rows only.
      if (number(w[0]) != 0.0) a.set(name, number(w[0]));
    }
    auto gen = generator_with(model_ast(Value::list(), Value::list()), columns);
    if (!k.pins.empty()) {
      // The pinning rows as the constraint build hands the top-level equalities over: a.x + c
      // == 0.
      std::vector<LinearRow> rows;
      for (const std::string& text : split(k.pins, ';')) {
        const std::vector<std::string> sides = split(text, '=');
        ASSERT_EQ(sides.size(), 2u) << text;
        const std::vector<std::string> coefs = words(sides[0]);
        ASSERT_EQ(coefs.size(), columns.size()) << text;
        LinearRow row;
        for (std::size_t i = 0; i < coefs.size(); ++i)
          if (number(coefs[i]) != 0.0) row.terms.emplace_back(columns[i].name, number(coefs[i]));
        row.c = -number(words(sides[1]).at(0));
        row.equality = true;
        rows.push_back(std::move(row));
      }
      mark_implied_integers(*gen, rows);
    }
    const double c = number(k.c);
    const double M = big_m_of_linear(*gen, a, c);
    const bool assumed = gen->_big_m_assumed;
    const NormalComparison n = normal_comparison(*gen, a, c, k.op, M);
    if (k.stated_op == "never") {
      EXPECT_EQ(n.op, "==");
      EXPECT_TRUE(n.unreachable);
      continue;
    }
    EXPECT_EQ(n.op, k.stated_op);
    EXPECT_FALSE(n.unreachable);
    const std::vector<std::string> expected = words(k.coefficients);
    ASSERT_EQ(expected.size(), columns.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
      const double* coef = n.a.find(columns[i].name);
      if (number(expected[i]) == 0.0) {
        EXPECT_TRUE(coef == nullptr || *coef == 0.0) << columns[i].name;
        continue;
      }
      ASSERT_NE(coef, nullptr) << columns[i].name;
      EXPECT_TRUE(close(*coef, number(expected[i]), 1e-12))
          << columns[i].name << ": " << *coef << " for " << expected[i];
    }
    EXPECT_TRUE(close(n.c, number(k.stated_c), 1e-9)) << n.c << " for " << k.stated_c;
    EXPECT_TRUE(close(n.margin, number(k.margin), 1e-9)) << n.margin << " for " << k.margin;
    // The big-M covers the stated difference beyond its margin on either side, and stays within
    // a few steps of the range; an open side is the assumed BIG_M_DEFAULT.
    const double lo = number(k.lo), hi = number(k.hi);
    if (!std::isfinite(lo) || !std::isfinite(hi)) {
      EXPECT_TRUE(assumed);
      EXPECT_GE(n.M, rules::BIG_M_DEFAULT);
      continue;
    }
    EXPECT_FALSE(assumed);
    const double reach = std::max(std::fabs(lo), std::fabs(hi));
    EXPECT_GE(n.M, (reach + n.margin) * (1.0 - 1e-12)) << n.M;
    EXPECT_LE(n.M, 2.0 * std::max(reach, hi - lo) + 4.0) << n.M;
  }
}

}  // namespace
}  // namespace zelmar::sparse_emitter::ctest
