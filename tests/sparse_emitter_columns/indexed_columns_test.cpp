// Indexed decision variables: the single-set path (underscore and bracket names), the product
// path over ranges, named ranges and sets (order, comment line, bounds), and clashing names.
#include "columns_test_support.hpp"

namespace zelmar::sparse_emitter::columns_test {
namespace {

// The column names that one indexed declaration makes, and the comment lines it emits.
struct Built {
  // Kept in column order, so comparing two lists checks the order as well as the names.
  std::vector<std::string> names;
  std::vector<std::string> comments;
};

// Runs the variable step alone, without objective or constraints. The check of the name map sits
// in here, so each test that calls this helper gets it too, and a failure appears under the
// caller's trace.
Built build(const Value& decls, const Value& data = Value::dict()) {
  SciPyCSCCodeGenerator gen(model(decls), data);
  gen._build_variables();
  Built out;
  out.names = gen.var_names;
  for (const std::string& line : lines(gen))
    if (line.rfind("# OPL: ", 0) == 0) out.comments.push_back(line);
  // The map points every name at its own position.
  for (std::size_t i = 0; i < gen.var_names.size(); ++i)
    EXPECT_EQ(*gen.var_indices.find(gen.var_names[i]), static_cast<std::int64_t>(i));
  return out;
}

using Names = std::vector<std::string>;

// A variable over one named set takes a path of its own: the elements are used in the order given,
// and a set that is missing or empty gives no column instead of an error.
TEST(IndexedColumns, OneNamedSetGivesOneColumnPerElement) {
  struct Case {
    const char* what;
    Value decls;
    Value data;
    Names names;
  };
  // Labels follow Python's printing: 2.0 keeps its decimal part, -1 its sign, and the one-element
  // tuple its trailing comma. Plain labels are joined with an underscore, while tuples from a
  // declared tuple set go in brackets. The data has priority, and the declared value of a set is
  // the fallback.
  const Case cases[] = {
      {"labels from the data", list({typed_set("S"), dvar_indexed("x", {set_dim("S")})}),
       Value::dict({{"S", list({"a", "b"})}}), Names{"x_a", "x_b"}},
      {"numbers print as Python prints them", list({dvar_indexed("x", {set_dim("S")})}),
       Value::dict({{"S", list({3, 1.5, 2.0, -1})}}), Names{"x_3", "x_1.5", "x_2.0", "x_-1"}},
      {"a set of tuples in the reader's order, in brackets",
       list({tuple_set("TS"), dvar_indexed("x", {set_dim("TS")})}),
       Value::dict({{"TS", list({tup({1, "a"}), tup({2})})}}), Names{"x[(1, 'a')]", "x[(2,)]"}},
      {"a set the data lacks takes its declared value",
       list({typed_set("S", list({"p", "q"})), dvar_indexed("x", {set_dim("S")})}), Value::dict(),
       Names{"x_p", "x_q"}},
      {"a set record gives its elements", list({dvar_indexed("x", {set_dim("S")})}),
       Value::dict({{"S", node({{"elements", list({"u", "v"})}})}}), Names{"x_u", "x_v"}},
      {"a set given nowhere", list({dvar_indexed("x", {set_dim("S")})}), Value::dict(), Names{}},
      {"an empty set", list({dvar_indexed("x", {set_dim("S")})}), Value::dict({{"S", list({})}}),
       Names{}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Built b = build(c.decls, c.data);
    EXPECT_EQ(b.names, c.names);
    EXPECT_TRUE(b.comments.empty());  // this path writes no comment line
  }
}

// The last dimension changes fastest, so the 2 * 3 * 2 = 12 names begin x_0_a_5, x_0_a_6, x_0_b_5
// and end with x_1_c_6. Column positions follow this order, and so does every vector built on
// them.
TEST(IndexedColumns, TheProductRunsTheFirstDimensionSlowest) {
  // Three dimensions of sizes 2, 3 and 2; the expected names come from plain nested loops.
  Value decls =
      list({range_decl("R", num(0), num(1)), typed_set("S"),
            dvar_indexed("x", {range_dim("R"), set_dim("S"), range_index(num(5), num(6))}, "int")});
  Value data = Value::dict({{"S", list({"a", "b", "c"})}});
  Names expected;
  for (int r = 0; r <= 1; ++r)
    for (const char* s : {"a", "b", "c"})
      for (int k = 5; k <= 6; ++k)
        expected.push_back("x_" + std::to_string(r) + "_" + s + "_" + std::to_string(k));
  Built b = build(decls, data);
  EXPECT_EQ(b.names, expected);
  // In the comment line the named range R is written out with its bounds, whereas the named set
  // keeps its name. The "+ 1" is there because Python's range leaves out its end.
  EXPECT_EQ(b.comments, Names{"# OPL: dvar int x[range(0, 1 + 1), S, range(5, 6 + 1)]"});
}

TEST(IndexedColumns, ProductPathShapes) {
  // With n = 4.2 in the data this is 3.2, which is cut to 3. Together with the start 1.9, cut to
  // 1, it gives the columns 1 to 3.
  Value n_minus_1 = bin("-", name("n"), num(1));
  struct Case {
    const char* what;
    Value decls;
    Value data;
    Names names;
    const char* comment;
  };
  // Zero dimensions and an empty dimension behave differently. A product of no dimensions has one
  // combination, the empty one, hence the single column "x_"; a product with an empty range in it
  // has none. A dimension of unknown kind is left out of both the product and the comment, so it
  // ends up like the first case. Tuples that share the product with other dimensions are joined
  // with underscores, not put in brackets.
  const Case cases[] = {
      {"a range then a set", list({dvar_indexed("x", {range_index(num(1), num(2)), set_dim("S")})}),
       Value::dict({{"S", list({"a", "b"})}}), Names{"x_1_a", "x_1_b", "x_2_a", "x_2_b"},
       "# OPL: dvar float x[range(1, 2 + 1), S]"},
      {"bounds are truncated; the comment shows the bound expressions",
       list({dvar_indexed("x", {range_index(num(1.9), n_minus_1)})}), Value::dict({{"n", 4.2}}),
       Names{"x_1", "x_2", "x_3"}, "# OPL: dvar float x[range(1.9, (n - 1) + 1)]"},
      {"a tuple set among several dimensions is printed in its literal form",
       list({tuple_set("TS"), dvar_indexed("x", {set_dim("TS"), range_index(num(1), num(1))})}),
       Value::dict({{"TS", list({tup({1, "a"}), tup({2, "b"})})}}),
       Names{"x_(1, 'a')_1", "x_(2, 'b')_1"}, "# OPL: dvar float x[TS, range(1, 1 + 1)]"},
      {"a set that the data lacks takes its declared value here too",
       list({typed_set("S", list({"a", "b"})),
             dvar_indexed("x", {set_dim("S"), range_index(num(1), num(2))})}),
       Value::dict(), Names{"x_a_1", "x_a_2", "x_b_1", "x_b_2"},
       "# OPL: dvar float x[S, range(1, 2 + 1)]"},
      {"no dimensions: one column named with a trailing underscore", list({dvar_indexed("x", {})}),
       Value::dict(), Names{"x_"}, "# OPL: dvar float x[]"},
      {"dimensions of other kinds are skipped",
       list({dvar_indexed("x", {node({{"type", "mystery"}})})}), Value::dict(), Names{"x_"},
       "# OPL: dvar float x[]"},
      {"an end below the start gives no column",
       list({dvar_indexed("x", {range_index(num(3), num(2)), set_dim("S")})}),
       Value::dict({{"S", list({"a"})}}), Names{}, "# OPL: dvar float x[range(3, 2 + 1), S]"},
      {"no var_type is written None",
       list({dvar_indexed("x", {range_index(num(1), num(1))}, Value())}), Value::dict(),
       Names{"x_1"}, "# OPL: dvar None x[range(1, 1 + 1)]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Built b = build(c.decls, c.data);
    EXPECT_EQ(b.names, c.names);
    // Exactly one comment line is expected per declaration, even when the declaration makes no
    // column.
    EXPECT_EQ(b.comments, Names{c.comment});
  }
}

TEST(IndexedColumns, EveryColumnOfAVariableGetsItsTypesBounds) {
  // The variable b goes through the product path and f through the single-set path, so both are
  // checked for bounds. A boolean gets 0 to 1 and counts as integer; f has no type and is treated
  // as continuous and unbounded.
  Value decls = list(
      {dvar_indexed("b", {range_index(num(1), num(2)), range_index(num(1), num(1))}, "boolean"),
       typed_set("S"), dvar_indexed("f", {set_dim("S")}, Value())});
  SciPyCSCCodeGenerator gen(model(decls), Value::dict({{"S", list({"k"})}}));
  gen._build_variables();
  // The bounds and integrality lines are the last two that the variable step emits, in this order.
  EXPECT_EQ(lines(gen)[lines(gen).size() - 2], "bounds = [[0, 1], [0, 1], [None, None]]");
  EXPECT_EQ(lines(gen).back(), "integrality = [1, 1, 0]");
  // Each column has an entry of its own: a later write into one leaves the others alone.
  gen.bounds[0][1] = Value(5.0);
  EXPECT_EQ(gen.bounds[1][1], Value(1));
}

// A range used as a dimension needs its two ends from the declaration itself. One declared as
// external is reported as not found, and the build stops there.
TEST(IndexedColumns, ANamedRangeMustBeDeclaredInline) {
  Value decls = list({node({{"type", "range_declaration_external"}, {"name", "R"}}),
                      dvar_indexed("x", {range_dim("R")})});
  SciPyCSCCodeGenerator gen(model(decls));
  EXPECT_EQ(error_of([&] { gen._build_variables(); }), "SemanticError: Not found: range 'R'");
}

// A name is put together from printed index values, so different indices can end up with the same
// text. The name map could hold only one position for them, which is why the build stops with an
// error.
TEST(IndexedColumns, ColumnsWithTheSameNameAreAnErrorNotALostColumn) {
  struct Case {
    const char* what;
    Value decls;
    Value data;
    const char* message;
  };
  // The pairs ('a_b', 'c') and ('a', 'b_c') both print as x_a_b_c. The message blames the later of
  // the two columns, so swapping the declarations of x_1 and x changes the variable it names. A
  // single dimension shows its bare index, several show a tuple, and a scalar shows none and gets
  // different advice.
  const Case cases[] = {
      {"labels 1 and '1' of one set", list({dvar_indexed("x", {set_dim("S")})}),
       Value::dict({{"S", list({1, "1"})}}),
       "SemanticError: Duplicate column name 'x_1': decision variable 'x' at index '1' is named "
       "like an earlier column, so the two could not be told apart in the solution; rename a "
       "variable or use index values that print differently"},
      {"('a_b', 'c') and ('a', 'b_c')", list({dvar_indexed("x", {set_dim("S"), set_dim("C")})}),
       Value::dict({{"S", list({"a_b", "a"})}, {"C", list({"c", "b_c"})}}),
       "SemanticError: Duplicate column name 'x_a_b_c': decision variable 'x' at index ('a', "
       "'b_c') is named like an earlier column, so the two could not be told apart in the "
       "solution; rename a variable or use index values that print differently"},
      {"a scalar x_1 before x[1]",
       list({dvar("x_1"), dvar_indexed("x", {range_index(num(1), num(2))})}), Value::dict(),
       "SemanticError: Duplicate column name 'x_1': decision variable 'x' at index 1 is named "
       "like an earlier column, so the two could not be told apart in the solution; rename a "
       "variable or use index values that print differently"},
      {"a scalar x_1 after x[1]",
       list({dvar_indexed("x", {range_index(num(1), num(2))}), dvar("x_1")}), Value::dict(),
       "SemanticError: Duplicate column name 'x_1': decision variable 'x_1' is named like an "
       "earlier column, so the two could not be told apart in the solution; rename one of the "
       "variables"},
      {"a tuple listed twice", list({tuple_set("TS"), dvar_indexed("x", {set_dim("TS")})}),
       Value::dict({{"TS", list({tup({1, "a"}), tup({1, "a"})})}}),
       "SemanticError: Duplicate column name 'x[(1, 'a')]': decision variable 'x' at index (1, "
       "'a') is named like an earlier column, so the two could not be told apart in the "
       "solution; rename a variable or use index values that print differently"},
      {"one scalar name twice", list({dvar("y"), dvar("y", "int")}), Value::dict(),
       "SemanticError: Duplicate column name 'y': decision variable 'y' is named like an earlier "
       "column, so the two could not be told apart in the solution; rename one of the "
       "variables"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SciPyCSCCodeGenerator gen(model(c.decls), c.data);
    // The error has to come from the variable step itself, before an objective or constraint can
    // refer to the ambiguous name.
    EXPECT_EQ(error_of([&] { gen._build_variables(); }), c.message);
  }
}

// The hand-built trees above carry no source positions, so real text is parsed here to check the
// line number.
TEST(IndexedColumns, ClashesInRealModelTextCarryTheDeclarationsLine) {
  struct Case {
    const char* mod;
    const char* dat;
    const char* column;
    int line;
  };
  const Case cases[] = {
      {"dvar float+ x_1;\ndvar float+ x[1..2];\nminimize x_1;\n", nullptr, "x_1", 2},
      {"{string} S = ...;\n{string} C = ...;\ndvar boolean x[S][C];\nminimize 0;\n",
       "S = {\"a_b\", \"a\"};\nC = {\"c\", \"b_c\"};\n", "x_a_b_c", 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mod);
    // A null pointer means no data at all, which is passed on as an absent value and not as an
    // empty text.
    auto [ast, data] = parse(c.mod, c.dat ? std::optional<std::string>(c.dat) : std::nullopt);
    SciPyCSCCodeGenerator gen(ast, data);
    // Caught by hand because the line number is needed along with the text.
    try {
      gen.generate_code();
      ADD_FAILURE() << "no error";
    } catch (const SemanticError& e) {
      // Searching at position 0 only makes this a prefix test; the rest of the message is left
      // open.
      EXPECT_EQ(
          std::string(e.what()).rfind(std::string("Duplicate column name '") + c.column + "'", 0),
          0u)
          << e.what();
      // The comparison is between optionals, so an error without a line number fails as well.
      EXPECT_EQ(e.lineno(), std::optional<int>(c.line));
    }
  }
}

TEST(IndexedColumns, DistinctLabelsThatLookAlikeStayDistinct) {
  // Near misses of the clashes above: every name differs, so every column is kept.
  Value decls = list({dvar_indexed("x", {set_dim("S"), set_dim("C")})});
  Value data = Value::dict({{"S", list({"a_b", "a"})}, {"C", list({"c", "b"})}});
  Built b = build(decls, data);
  // The extra parentheses keep the commas inside the braces from being read as separate macro
  // arguments.
  EXPECT_EQ(b.names, (Names{"x_a_b_c", "x_a_b_b", "x_a_c", "x_a_b"}));
}

}  // namespace
}  // namespace zelmar::sparse_emitter::columns_test
