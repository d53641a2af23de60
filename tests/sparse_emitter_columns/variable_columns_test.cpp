// The declaration walk: scalar columns, their bounds and integrality by variable type, numbering
// in declaration order, the variable section of the script, alias comments and tuple types.
#include "columns_test_support.hpp"

namespace zelmar::sparse_emitter::columns_test {
namespace {

// The type text is matched by exact spelling. "integer" and "Boolean" end up like a missing or
// non-text type: a free column with integrality 0. A trailing "+" changes only the lower bound, to
// 0, so "int+" and "int" stay integral while "float+" and "float" do not.
TEST(VariableColumns, EachVariableTypeGivesItsBoundsAndIntegrality) {
  struct Case {
    Value var_type;  // None: no var_type key at all
    const char* bounds;
    int integral;
  };
  const Case cases[] = {
      {Value("boolean"), "[[0, 1]]", 1},       {Value("int+"), "[[0, None]]", 1},
      {Value("int"), "[[None, None]]", 1},     {Value("float+"), "[[0, None]]", 0},
      {Value("float"), "[[None, None]]", 0},   {Value("integer"), "[[None, None]]", 0},
      {Value("Boolean"), "[[None, None]]", 0}, {Value(), "[[None, None]]", 0},
      {Value(7), "[[None, None]]", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(py_repr(c.var_type));
    SciPyCSCCodeGenerator gen(model(list({dvar("v", c.var_type)})));
    gen._build_variables();
    // An assertion, because the two checks below index into the list. The name "v" has no
    // underscore, so no alias line shifts bounds and integrality from positions 2 and 3.
    ASSERT_EQ(lines(gen).size(), 4u);
    EXPECT_EQ(lines(gen)[2], std::string("bounds = ") + c.bounds);
    EXPECT_EQ(lines(gen)[3], "integrality = [" + std::to_string(c.integral) + "]");
  }
}

// Column numbers count variables, not declarations: b, n and x stand at places 1, 4 and 8 of the
// list, yet become columns 0, 1 and 2.
TEST(VariableColumns, ColumnsAreNumberedInDeclarationOrderWhateverStandsBetween) {
  Value decls = list({
      node({{"type", "parameter_inline"}, {"name", "p"}, {"value", 3}}),
      dvar("b", "boolean"),
      range_decl("R", num(1), num(2)),
      node({{"type", "tuple_type"}, {"name", "T"}, {"fields", list({node({{"name", "f"}})})}}),
      dvar("n", "int+"),
      typed_set("S", list({"a"})),
      node({{"type", "dexpr"}}),  // skipped before anything else of it is read
      node({{"type", "set_of_tuples"}, {"name", "TS"}}),
      dvar("x", "float"),
  });
  SciPyCSCCodeGenerator gen(model(decls));
  gen._build_variables();
  // The whole script is compared, which also proves that the parameter, range, tuple type and sets
  // in between write no line here.
  EXPECT_EQ(lines(gen), (std::vector<std::string>{
                            "# Variable definitions",
                            "var_names = ['b', 'n', 'x']",
                            "bounds = [[0, 1], [0, None], [None, None]]",
                            "integrality = [1, 1, 0]",
                        }));
  EXPECT_EQ(gen.var_names, (std::vector<std::string>{"b", "n", "x"}));
  // var_indices must agree with the order of var_names, bounds and integrality, since a position
  // found by name is used to index those lists.
  ASSERT_EQ(gen.var_indices.size(), 3u);
  EXPECT_EQ(*gen.var_indices.find("b"), 0);
  EXPECT_EQ(*gen.var_indices.find("n"), 1);
  EXPECT_EQ(*gen.var_indices.find("x"), 2);
  // integrality is an optional; dereferencing it while unset would be undefined behaviour, so the
  // test has to stop here if it holds nothing.
  ASSERT_TRUE(gen.integrality.has_value());
  EXPECT_EQ(*gen.integrality, (std::vector<int>{1, 1, 0}));
}

TEST(VariableColumns, AModelWithoutVariablesHasEmptyColumnLists) {
  SciPyCSCCodeGenerator gen(
      model(list({node({{"type", "dexpr_indexed"}}), typed_set("S", list({1, 2}))})));
  gen._build_variables();
  EXPECT_EQ(lines(gen), (std::vector<std::string>{"# Variable definitions", "var_names = []",
                                                  "bounds = []", "integrality = []"}));
  // Set but empty is the result of a finished walk without variables. A walk stopped by an error
  // leaves the optional unset instead.
  ASSERT_TRUE(gen.integrality.has_value());
  EXPECT_TRUE(gen.integrality->empty());
}

TEST(VariableColumns, AnUnknownDeclarationTypeStopsTheWalkThere) {
  SciPyCSCCodeGenerator gen(
      model(list({dvar("a"), dvar("b"), node({{"type", "foo"}, {"name", "q"}}), dvar("c")})));
  EXPECT_EQ(error_of([&] { gen._build_variables(); }),
            "SemanticError: Unsupported declaration type: foo");
  // A failed walk leaves partial state: a and b are already in var_indices and c was never
  // reached, while var_names, integrality and the script lines after the heading are still
  // missing.
  EXPECT_EQ(gen.var_indices.size(), 2u);
  EXPECT_TRUE(gen.var_names.empty());
  EXPECT_FALSE(gen.integrality.has_value());
  EXPECT_EQ(lines(gen), (std::vector<std::string>{"# Variable definitions"}));
}

// Each missing key surfaces under its own name. The generator is constructed inside the lambda, so
// the error is caught whether the constructor or the walk raises it.
TEST(VariableColumns, MissingKeysAreKeyErrors) {
  EXPECT_EQ(error_of([] {
              SciPyCSCCodeGenerator gen(Value::dict({{"objective", Value::dict()}}));
              gen._build_variables();
            }),
            "KeyError: 'declarations'");
  EXPECT_EQ(error_of([] {
              SciPyCSCCodeGenerator gen(model(list({node({{"name", "x"}})})));
              gen._build_variables();
            }),
            "KeyError: 'type'");
  EXPECT_EQ(error_of([] {
              SciPyCSCCodeGenerator gen(model(list({node({{"type", "dvar"}})})));
              gen._build_variables();
            }),
            "KeyError: 'name'");
}

// The name splits at its first underscore, so y_a_b gives base y and index a_b, and x__1 gives
// index _1. Both parts must be non-empty, and the index may hold only letters, numerals and
// underscores, with at least one that is not an underscore: x__ gets no alias. A bracket on either
// side also rules the alias out.
TEST(VariableColumns, AliasCommentsFollowTheNamesListForIndexLikeNames) {
  struct Case {
    const char* name;
    const char* alias;  // empty: no alias line
  };
  // Some literals are split in two because a hex escape takes in every hex digit after it: \xa9
  // directly followed by 1 would be read as one oversized escape.
  const Case cases[] = {
      {"y_1", "# Alias: y['1']"},
      {"y_a_b", "# Alias: y['a_b']"},
      {"total_cost", "# Alias: total['cost']"},
      {"p_\xc3\xa9"
       "1",
       "# Alias: p['\xc3\xa9"
       "1']"},                                   // é is a letter
      {"q_\xc2\xbd", "# Alias: q['\xc2\xbd']"},  // ½ has a numeric value
      {"s_\xd9\xa3", "# Alias: s['\xd9\xa3']"},  // Arabic-Indic three
      {"r_\xe2\x82\xac", ""},                    // € is neither
      {"x_a-b", ""},
      {"_x", ""},
      {"x_", ""},
      {"x__", ""},
      {"x", ""},
      {"x__1", "# Alias: x['_1']"},
      {"a_1_", "# Alias: a['1_']"},
      {"\xc3\xa9_1", "# Alias: \xc3\xa9['1']"},  // the base may be any text
      {"x_1[2]", ""},
      {"a[1]_2", ""},
      {"x_\xc3\xa9[", ""},
      {"x_1 2", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SciPyCSCCodeGenerator gen(model(list({dvar(c.name)})));
    gen._build_variables();
    std::vector<std::string> expected = {"# Variable definitions",
                                         "var_names = " + py_repr(list({Value(c.name)}))};
    // An empty alias text starts with its terminator, which tests false. The alias line, when
    // there is one, belongs between the names list and the bounds.
    if (*c.alias) expected.push_back(c.alias);
    expected.push_back("bounds = [[None, None]]");
    expected.push_back("integrality = [0]");
    EXPECT_EQ(lines(gen), expected);
  }
}

TEST(VariableColumns, AliasLinesOfNamesThatShareABase) {
  // Names of one base in a row, broken by names of other bases and by names without an alias;
  // each line as the name alone would give it.
  const std::vector<std::pair<const char*, const char*>> names = {
      {"x_1", "# Alias: x['1']"},
      {"x_2", "# Alias: x['2']"},
      {"x_a-b", ""},
      {"x_\xc3\xa9", "# Alias: x['\xc3\xa9']"},
      {"x_\xe2\x82\xac", ""},
      {"x__3", "# Alias: x['_3']"},
      {"x_", ""},
      {"xy_1", "# Alias: xy['1']"},
      {"x_4", "# Alias: x['4']"},
      {"x", ""},
      {"x_5[1]", ""},
      {"y_1_2", "# Alias: y['1_2']"},
  };
  Value decls = Value::list({});
  std::vector<Value> names_list;
  // Declarations and expected names are filled from the same table in the same pass, so both keep
  // its order.
  for (const auto& [name, alias] : names) {
    decls.as_list().items.push_back(dvar(name));
    names_list.push_back(Value(name));
  }
  SciPyCSCCodeGenerator gen(model(decls));
  gen._build_variables();
  std::vector<std::string> expected = {"# Variable definitions",
                                       "var_names = " + py_repr(list(names_list))};
  // Names without an alias leave no blank line or placeholder behind, so the expected lines close
  // up.
  for (const auto& [name, alias] : names)
    if (*alias) expected.push_back(alias);
  std::vector<std::string> got = lines(gen);
  ASSERT_GE(got.size(), 2u);
  // Bounds and integrality follow the aliases and are cut off here: two leading lines and seven
  // aliases make nine. Taking the minimum keeps resize from padding a short result with empty
  // strings.
  got.resize(std::min(got.size(), expected.size()));
  EXPECT_EQ(got, expected);
}

// Names built from tuples carry brackets, as z[(1, 2)] does, and so get no alias, whereas x over a
// range yields x_1 and x_2, which do.
TEST(VariableColumns, AliasLinesStandInColumnOrderAndSkipBracketNames) {
  Value decls = list({tuple_set("TS"), dvar_indexed("z", {set_dim("TS")}, "boolean"), dvar("w_2"),
                      dvar_indexed("x", {range_index(num(1), num(2))})});
  // The single tuple in TS gives z exactly one column, which puts w_2 at column 1 and x at columns
  // 2 and 3.
  Value data = Value::dict({{"TS", list({tup({1, 2})})}});
  SciPyCSCCodeGenerator gen(model(decls), data);
  gen._build_variables();
  EXPECT_EQ(lines(gen), (std::vector<std::string>{
                            "# Variable definitions",
                            "# OPL: dvar float x[range(1, 2 + 1)]",
                            "var_names = ['z[(1, 2)]', 'w_2', 'x_1', 'x_2']",
                            "# Alias: w['2']",
                            "# Alias: x['1']",
                            "# Alias: x['2']",
                            "bounds = [[0, 1], [None, None], [None, None], [None, None]]",
                            "integrality = [1, 0, 0, 0]",
                        }));
}

TEST(VariableColumns, TupleTypesAreRebuiltFromTheDeclarations) {
  Value fields_a = list({node({{"name", "p"}})});
  Value fields_b = list({node({{"name", "q"}}), node({{"name", "r"}})});
  Value decls = list({node({{"type", "tuple_type"}, {"name", "A"}, {"fields", fields_a}}),
                      node({{"type", "tuple_type"}, {"name", "A"}, {"fields", fields_b}})});
  SciPyCSCCodeGenerator gen(model(decls));
  gen.tuple_types.emplace();
  // This entry matches no declaration, so it can vanish only if the map is started afresh rather
  // than added to.
  gen.tuple_types->set("Stale", list({}));
  gen._build_variables();
  ASSERT_TRUE(gen.tuple_types.has_value());
  // One entry is left: Stale is gone and the two declarations of A share a key.
  ASSERT_EQ(gen.tuple_types->size(), 1u);
  const Value* a = gen.tuple_types->find("A");
  ASSERT_NE(a, nullptr);
  // Identity is tested, not equality, so an equal copy of the field list would fail.
  EXPECT_TRUE(a->same_object(fields_b));  // the later declaration, stored as it is
}

TEST(VariableColumns, ASimpleBoundConstraintNarrowsTheColumn) {
  // With x declared float+, the bounds begin as [0, None]; x <= 10 replaces only the None.
  Value x_le_10 =
      node({{"type", "constraint"}, {"op", "<="}, {"left", name("x")}, {"right", num(10)}});
  SciPyCSCCodeGenerator gen(
      model(list({dvar("x", "float+")}), "minimize", num(0), list({x_le_10})));
  // The constraint takes effect already in this call; the constraints themselves are never built
  // in this test.
  gen._build_variables();
  // The tightened side is the constant as a float; the untouched side keeps the integer 0.
  EXPECT_EQ(lines(gen).back(), "integrality = [0]");
  // Counted from the end, since bounds is the line just before integrality.
  EXPECT_EQ(lines(gen)[lines(gen).size() - 2], "bounds = [[0, 10.0]]");
}

}  // namespace
}  // namespace zelmar::sparse_emitter::columns_test
