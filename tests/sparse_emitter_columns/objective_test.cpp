// The objective vector and constant: whole expressions, sums expanded term by term (with their
// comments and filters), sums as operands of the top operation, the sense, and the faults that
// must not pass silently.
#include "columns_test_support.hpp"

namespace zelmar::sparse_emitter::columns_test {
namespace {

// The body used by most sums below; it needs an iterator named i around it.
Value x_i() { return idx("x", {ref("i")}); }
// Both ends count, so one_to(3) runs over 1, 2 and 3.
Value one_to(int n) { return range_spec(num(1), num(n)); }

// Builds the columns x_1..x_3 (and y, z) and the objective; returns the objective's lines.
std::vector<std::string> objective_lines(SciPyCSCCodeGenerator& gen) {
  // The variables have to come first, because the objective writes its coefficients at column
  // positions. Counting the lines in between separates the objective's output from what the
  // variable step emitted.
  gen._build_variables();
  std::size_t from = lines(gen).size();
  gen._build_objective();
  const std::vector<std::string> all = lines(gen);
  return std::vector<std::string>(all.begin() + static_cast<std::ptrdiff_t>(from), all.end());
}

// Fixes the positions for the vectors below: x_1, x_2, x_3 are 0 to 2, y is 3 and z is 4.
Value xyz_decls() {
  return list({dvar_indexed("x", {range_index(num(1), num(3))}), dvar("y"), dvar("z")});
}

TEST(Objective, LinesForEachShape) {
  struct Case {
    const char* what;
    const char* sense;
    Value expression;
    std::vector<std::string> expected;
  };
  // Stands for 3y + 2z + 5: coefficients 3 and 2 at positions 3 and 4, and 5 as the constant.
  const Value three_y_two_z_five =
      bin("+", bin("+", bin("*", num(3), name("y")), bin("*", num(2), name("z"))), num(5));
  const char* sum_comment = "# Symbolic objective: sum(x[i] for i in range(1, 3 + 1))";
  // In sum minus sum, x_1 and x_2 get 1 - 2 = -1 and x_3 keeps 1. In the filtered sum with a
  // constant, two terms pass, so the constant is 2 * 2 = 4. Ten minus the sum of x[i] + 1 leaves
  // 10 - 3 = 7. When maximising, zeros turn into -0.0 in the printed vector. The comment lines
  // show body and iterators but not the filter. A sum without iterators has one empty combination,
  // unlike a sum over an empty range, which has none.
  const Case cases[] = {
      {"a whole expression",
       "minimize",
       three_y_two_z_five,
       {"# Objective vector c", "c = [0.0, 0.0, 0.0, 3.0, 2.0]", "objective_offset = 5.0"}},
      {"maximize negates c, never the constant",
       "maximize",
       three_y_two_z_five,
       {"# Objective vector c", "c = [-0.0, -0.0, -0.0, -3.0, -2.0]", "objective_offset = 5.0"}},
      {"only the exact text maximize maximises",
       "MAXIMIZE",
       three_y_two_z_five,
       {"# Objective vector c", "c = [0.0, 0.0, 0.0, 3.0, 2.0]", "objective_offset = 5.0"}},
      {"a sum",
       "minimize",
       sum({iter("i", one_to(3))}, x_i()),
       {"# Objective vector c", sum_comment, "c = [1.0, 1.0, 1.0, 0.0, 0.0]",
        "objective_offset = 0.0"}},
      {"a filter that is false for i = 2",
       "minimize",
       sum({iter("i", one_to(3))}, x_i(), untyped_bin("!=", name("i"), num(2))),
       {"# Objective vector c", sum_comment, "c = [1.0, 0.0, 1.0, 0.0, 0.0]",
        "objective_offset = 0.0"}},
      {"a constant in the body counts once per passing term",
       "minimize",
       sum({iter("i", one_to(3))}, bin("+", num(2), x_i()), untyped_bin("<=", name("i"), num(2))),
       {"# Objective vector c", "# Symbolic objective: sum((2 + x[i]) for i in range(1, 3 + 1))",
        "c = [1.0, 1.0, 0.0, 0.0, 0.0]", "objective_offset = 4.0"}},
      {"sum minus sum",
       "minimize",
       bin("-", sum({iter("i", one_to(3))}, x_i()),
           sum({iter("j", one_to(2))}, bin("*", num(2), idx("x", {ref("j")})))),
       {"# Objective vector c", sum_comment,
        "# Symbolic objective: sum((2 * x[j]) for j in range(1, 2 + 1))",
        "c = [-1.0, -1.0, 1.0, 0.0, 0.0]", "objective_offset = 0.0"}},
      {"sum plus sum, maximised",
       "maximize",
       bin("+", sum({iter("i", one_to(1))}, x_i()), sum({iter("i", one_to(2))}, x_i())),
       {"# Objective vector c", "# Symbolic objective: sum(x[i] for i in range(1, 1 + 1))",
        "# Symbolic objective: sum(x[i] for i in range(1, 2 + 1))",
        "c = [-2.0, -1.0, -0.0, -0.0, -0.0]", "objective_offset = 0.0"}},
      {"a number minus a sum",
       "minimize",
       bin("-", num(10), sum({iter("i", one_to(3))}, bin("+", x_i(), num(1)))),
       {"# Objective vector c", "# Symbolic objective: sum((x[i] + 1) for i in range(1, 3 + 1))",
        "c = [-1.0, -1.0, -1.0, 0.0, 0.0]", "objective_offset = 7.0"}},
      {"a sum minus an expression",
       "minimize",
       bin("-", sum({iter("i", one_to(3))}, x_i()), bin("+", name("y"), num(4))),
       {"# Objective vector c", sum_comment, "c = [1.0, 1.0, 1.0, -1.0, 0.0]",
        "objective_offset = -4.0"}},
      {"an expression plus a sum",
       "minimize",
       bin("+", bin("*", num(3), name("z")), sum({iter("i", one_to(2))}, x_i())),
       {"# Objective vector c", "# Symbolic objective: sum(x[i] for i in range(1, 2 + 1))",
        "c = [1.0, 1.0, 0.0, 0.0, 3.0]", "objective_offset = 0.0"}},
      {"a sum over no combination",
       "minimize",
       sum({iter("i", range_spec(num(2), num(1)))}, x_i()),
       {"# Objective vector c", "# Symbolic objective: sum(x[i] for i in range(2, 1 + 1))",
        "c = [0.0, 0.0, 0.0, 0.0, 0.0]", "objective_offset = 0.0"}},
      {"a sum without iterators evaluates its body once",
       "minimize",
       sum({}, bin("+", name("y"), num(1))),
       {"# Objective vector c", "# Symbolic objective: sum((y + 1) for )",
        "c = [0.0, 0.0, 0.0, 1.0, 0.0]", "objective_offset = 1.0"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SciPyCSCCodeGenerator gen(model(xyz_decls(), c.sense, c.expression));
    EXPECT_EQ(objective_lines(gen), c.expected);
    // One coefficient per column is required, also for columns the objective does not mention.
    EXPECT_EQ(gen.c.size(), 5u);
  }
}

TEST(Objective, IteratorTextsOfNamedDomains) {
  Value decls = list({typed_set("J"), dvar_indexed("w", {set_dim("J")})});
  Value body = idx("w", {ref("j")});
  // The iterator i is absent from the body but still multiplies the terms: two values of i for
  // each j. The comment line keeps the symbol n, although its value 2 is what drives the
  // expansion.
  Value expr = sum({iter("i", range_spec(num(1), name("n"))), iter("j", named_set("J"))}, body);
  SciPyCSCCodeGenerator gen(model(decls, "minimize", expr),
                            Value::dict({{"J", list({"a", "b"})}, {"n", 2}}));
  std::vector<std::string> out = objective_lines(gen);
  // Stops the test here when lines are missing, since the checks below index into the list.
  ASSERT_EQ(out.size(), 4u);
  EXPECT_EQ(out[1], "# Symbolic objective: sum(w[j] for i in range(1, n + 1), j in J)");
  EXPECT_EQ(out[2], "c = [2.0, 2.0]");  // each w_j once per value of i
}

TEST(Objective, AModelWithoutColumns) {
  // The constant keeps its sign under maximize, just as it does when there are columns.
  SciPyCSCCodeGenerator gen(model(list({}), "maximize", num(7)));
  EXPECT_EQ(objective_lines(gen),
            (std::vector<std::string>{"# Objective vector c", "c = []", "objective_offset = 7.0"}));
  // Without columns a constant that is no number is left to the script driver's short cut.
  SciPyCSCCodeGenerator text(
      model(list({}), "minimize", node({{"type", "string_literal"}, {"value", "abc"}})));
  // The same text in a model that has columns is an error, as the test of faults below shows.
  EXPECT_EQ(objective_lines(text).back(), "objective_offset = 0.0");
}

TEST(Objective, ANumeralTextConstantCountsAsItsNumber) {
  // As the short cut of a model without columns reads it: float(" 4.5 ") is 4.5.
  SciPyCSCCodeGenerator gen(
      model(xyz_decls(), "minimize", node({{"type", "string_literal"}, {"value", " 4.5 "}})));
  EXPECT_EQ(objective_lines(gen).back(), "objective_offset = 4.5");
}

TEST(Objective, TupleIndexedColumnsWrittenAnotherWayAreFound) {
  // The resolver answers a column name spelled without the space of the stored name.
  Value decls = list({tuple_set("TS"), dvar_indexed("z", {set_dim("TS")})});
  SciPyCSCCodeGenerator gen(model(decls, "minimize", bin("*", num(4), name("q"))),
                            Value::dict({{"TS", list({tup({1, "a"})})}}));
  // Answers for q only, with the spelling z[(1,'a')], while the stored column is z[(1, 'a')]. The
  // coefficient 4 must still reach position 0.
  ResolverOverride spelled(gen, [](const std::string& n, const Value&, const Value&, bool) {
    return n == "q" ? LookupResult{true, Value("z[(1,'a')]"), false} : LookupResult{};
  });
  EXPECT_EQ(objective_lines(gen)[1], "c = [4.0]");
}

// A part of the objective that cannot be handled has to stop the build, because leaving it out
// would give a script that solves a different problem.
TEST(Objective, FaultsAreErrorsNotSilentlyDroppedParts) {
  struct Case {
    const char* what;
    Value expression;
    std::string message;
  };
  const Value s = sum({iter("i", one_to(3))}, x_i());
  const std::string star =
      "SemanticError: Semantic Error: Unsupported operator in objective binop: *";
  // Sums are accepted under plus and minus only, so a product is refused even when the other
  // factor is a plain number. The filter case reads p, for which the model has neither a
  // declaration nor data.
  const Case cases[] = {
      {"a sum times a number", bin("*", s, num(2)), star},
      {"a number times a sum", bin("*", num(2), s), star},
      {"a sum times a sum", bin("*", s, s), star},
      {"a filter that cannot be evaluated",
       sum({iter("i", one_to(3))}, x_i(), untyped_bin(">", idx("p", {ref("i")}), num(0))),
       "filter"},
      {"a constant that is not a number", node({{"type", "string_literal"}, {"value", "abc"}}),
       "SemanticError: Semantic Error: Cannot compute the constant part of the objective: 'abc' "
       "is not a number"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SciPyCSCCodeGenerator gen(model(xyz_decls(), "minimize", c.expression));
    // Kept outside error_of, so that an error from the variable step is not mistaken for the one
    // expected from the objective.
    gen._build_variables();
    std::string err = error_of([&] { gen._build_objective(); });
    // The word "filter" is a marker in the table, not a message: for that case only the kind of
    // error is checked.
    if (c.message == "filter")
      EXPECT_EQ(err.rfind("SemanticError: ", 0), 0u) << err;  // missing data, never "true"
    else
      EXPECT_EQ(err, c.message);
  }

  // A coefficient on a name that is no column.
  SciPyCSCCodeGenerator gen(model(xyz_decls(), "minimize", bin("*", num(2), name("ghost"))));
  gen._build_variables();
  // The override makes ghost resolve to a variable name, so the failure comes from the later step
  // that looks for its column.
  ResolverOverride ghost(gen, [](const std::string& n, const Value&, const Value&, bool) {
    return n == "ghost" ? LookupResult{true, Value("ghost"), false} : LookupResult{};
  });
  EXPECT_EQ(error_of([&] { gen._build_objective(); }),
            "SemanticError: Variable 'ghost' not found in environment.");
}

// The tree has declarations but no objective, so the variable step succeeds and the objective step
// fails on the missing key.
TEST(Objective, MissingKeysAreKeyErrors) {
  SciPyCSCCodeGenerator gen(Value::dict({{"declarations", list({})}}));
  gen._build_variables();
  EXPECT_EQ(error_of([&] { gen._build_objective(); }), "KeyError: 'objective'");
  // The heading is emitted before the key is read, so it is already in the line buffer when the
  // error is thrown.
  EXPECT_EQ(lines(gen).back(), "# Objective vector c");
}

}  // namespace
}  // namespace zelmar::sparse_emitter::columns_test
