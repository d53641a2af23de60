// The constants the build makes from the table of numerical rules: the C++ ones and the Python
// module the scripts' helpers import (numeric_rules.py) both hold every rule of the table, with
// its value.
#include "shared_types/numeric_rules.hpp"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/files.hpp"

namespace zelmar::rules {
namespace {

struct Row {
  std::string name, type, value, where, what;
};

std::vector<Row> table_rows() {
  std::vector<Row> out;
  for (const std::vector<std::string>& f : testing::table_rows(NUMERIC_RULES_TABLE)) {
    EXPECT_EQ(f.size(), 5u) << f[0];
    if (f.size() == 5) out.push_back({f[0], f[1], f[2], f[3], f[4]});
  }
  EXPECT_FALSE(out.empty()) << NUMERIC_RULES_TABLE;
  return out;
}

TEST(NumericRules, TheCppConstantsHoldEveryRuleOfTheTable) {
  const std::vector<Row> rows = table_rows();
  ASSERT_EQ(rows.size(), std::size(kRules));
  for (std::size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(kRules[i].name, rows[i].name);
    EXPECT_EQ(kRules[i].value, std::strtod(rows[i].value.c_str(), nullptr)) << rows[i].name;
    EXPECT_EQ(kRules[i].where, rows[i].where);
  }
  // A few by name, as the back ends read them.
  EXPECT_EQ(STRICT_MARGIN, 1e-4);
  EXPECT_EQ(MAX_DENOMINATOR, 10000);
  EXPECT_EQ(MAX_COMMON_SCALE, 1e12);
  EXPECT_EQ(PROPAGATION_WORK_PER_NONZERO, 64);
}

TEST(NumericRules, ThePythonModuleHoldsEveryRuleBelowWhatItDecides) {
  std::string expected;
  for (const Row& row : table_rows())
    expected += "# " + std::string(1, static_cast<char>(std::toupper(row.what[0]))) +
                row.what.substr(1) + ".\n_ZMR_" + row.name + " = " + row.value + "\n";
  const std::string module(py_numeric_rules);
  // The module's docstring, then the rules.
  ASSERT_TRUE(module.starts_with("\"\"\"")) << module;
  const std::size_t end = module.find("\"\"\"\n", 3);
  ASSERT_NE(end, std::string::npos);
  EXPECT_EQ(module.substr(end + 4), expected);
}

}  // namespace
}  // namespace zelmar::rules
