// Index-node kind tests, tuple-indexed declarations, index value extraction, and the bounds a
// variable name is given for big-M sizing.
#include "columns_test_support.hpp"

namespace zelmar::sparse_emitter::columns_test {
namespace {

// Both predicates have to answer false, not throw, for values that are no mapping. The text
// "number_literal_index" by itself and a mapping without a type key are the near misses: only the
// type entry of a mapping decides.
TEST(IndexKinds, OnlyMappingsOfTheRightTypeCount) {
  SciPyCSCCodeGenerator gen(model(list({})));
  const Value number_literal = node({{"type", "number_literal_index"}, {"value", 1}});
  const Value field_access = node({{"type", "field_access_index"}});
  for (const Value& v : {Value(1), Value("number_literal_index"), Value(), node({{"value", 1}})}) {
    EXPECT_FALSE(gen._is_number_literal_index(v)) << py_repr(v);
    EXPECT_FALSE(gen._is_field_access_index(v)) << py_repr(v);
  }
  EXPECT_TRUE(gen._is_number_literal_index(number_literal));
  EXPECT_FALSE(gen._is_field_access_index(number_literal));
  EXPECT_TRUE(gen._is_field_access_index(field_access));
  EXPECT_FALSE(gen._is_number_literal_index(field_access));
}

// The answer depends on how the set is declared elsewhere in the model, not on the variable's own
// declaration alone. That is why the generator is built with three sets first, two of them holding
// tuples.
TEST(IndexKinds, TupleIndexedMeansOneNamedSetDeclaredAsTuples) {
  Value decls =
      list({tuple_set("TS"), node({{"type", "set_of_tuples"}, {"name", "TI"}}), typed_set("S")});
  SciPyCSCCodeGenerator gen(model(decls));
  struct Case {
    const char* what;
    Value decl;
    bool expected;
  };
  // Two tuple sets together still give false, because the tuple-indexed form is meant for a single
  // dimension. A missing declaration, an undeclared set and a missing dimensions key also give
  // false instead of an error.
  const Case cases[] = {
      {"no declaration", Value(), false},
      {"external set of tuples", dvar_indexed("x", {set_dim("TS")}), true},
      {"inline set of tuples", dvar_indexed("x", {set_dim("TI")}), true},
      {"plain set", dvar_indexed("x", {set_dim("S")}), false},
      {"undeclared set", dvar_indexed("x", {set_dim("Nope")}), false},
      {"two dimensions", dvar_indexed("x", {set_dim("TS"), set_dim("TS")}), false},
      {"one range", dvar_indexed("x", {range_index(num(1), num(2))}), false},
      {"no dimensions key", node({{"type", "dvar"}, {"name", "x"}}), false},
  };
  for (const Case& c : cases) EXPECT_EQ(gen._is_tuple_indexed(c.decl), c.expected) << c.what;
}

TEST(IndexExtraction, NormalIndexResolvesTextsThroughEnvironmentThenData) {
  // The key k is in both places with different values, 40 here and 4 in the environment, so the
  // result shows which one was consulted first. The key m is only here.
  Value data = Value::dict({{"k", 40}, {"m", 50}});
  SciPyCSCCodeGenerator gen(model(list({})), data);
  // The entry "3" is a trap: were the number 3 looked up by its printed form, the result would be
  // "three".
  const Value env = Value::dict({{"k", 4}, {"3", "three"}});
  auto text = [](const char* s) { return node({{"type", "string_literal"}, {"value", s}}); };
  EXPECT_EQ(gen._extract_normal_index(text("k"), env), Value(4));    // environment first
  EXPECT_EQ(gen._extract_normal_index(text("m"), env), Value(50));   // then the data
  EXPECT_EQ(gen._extract_normal_index(text("z"), env), Value("z"));  // else the text itself
  // A number is never looked up, even under its printed form.
  EXPECT_EQ(gen._extract_normal_index(num(3), env), Value(3));
}

TEST(IndexExtraction, TupleIndexFromElements) {
  SciPyCSCCodeGenerator gen(model(list({})));
  const Value env = Value::dict({{"i", 3}});
  // The four elements take different routes: the bare text "a" stays as it is, the name i becomes
  // 3 from the environment, the number is evaluated, and the name j, which has no value, falls
  // back to its own text.
  Value dim =
      node({{"type", "tuple_index"},
            {"elements", list({"a", node({{"name", "i"}}), num(5), node({{"name", "j"}})})}});
  // The number node gives whatever the evaluator makes of it.
  const Value five = gen._eval_expr(num(5)).value;
  EXPECT_EQ(py_repr(gen._extract_tuple_index(dim, env)), "('a', 3, " + py_repr(five) + ", 'j')");
  EXPECT_EQ(py_repr(gen._extract_tuple_index(node({{"elements", list({})}}), env)), "()");
  // A plain number node comes back as its value, not wrapped in a tuple of one element.
  EXPECT_EQ(gen._extract_tuple_index(num(7), env), Value(7));
}

TEST(IndexExtraction, FieldOfARecordOrTuple) {
  SciPyCSCCodeGenerator gen(model(list({})));
  // The type table is optional and starts out unset here, so it has to be created before a type
  // can be entered. The order of the fields gives their positions: a is 0, b is 1, c is 2.
  gen.tuple_types.emplace();
  gen.tuple_types->set("T",
                       list({node({{"name", "a"}}), node({{"name", "b"}}), node({{"name", "c"}})}));
  // The type name sits on the base node, not on the access node. Passing None leaves the key out
  // altogether.
  auto access = [](const char* base, const char* field, const Value& sem_type = Value("T")) {
    Value b = node({{"type", "name"}, {"value", base}});
    if (!sem_type.is_none()) b.set("sem_type", sem_type);
    return node({{"type", "field_access_index"}, {"base", b}, {"field", field}});
  };
  const Value env = Value::dict(
      {{"t", tup({10, 20, 30})}, {"e", tup({})}, {"r", Value::dict({{"b", 7}})}, {"n", 5}});
  // Field b of T is position 1, so (10, 20, 30) gives 20. An unknown field or an unknown type
  // falls back to the first element, 10, and to None when the tuple is empty. A record is read by
  // key instead, with None for a missing key, and a plain number has no fields, so it gives None
  // too.
  EXPECT_EQ(gen._extract_field_access_index(access("t", "b"), env), Value(20));
  EXPECT_EQ(gen._extract_field_access_index(access("t", "zz"), env), Value(10));
  EXPECT_EQ(gen._extract_field_access_index(access("t", "c", Value("Other")), env), Value(10));
  EXPECT_EQ(gen._extract_field_access_index(access("e", "zz"), env), Value());
  EXPECT_EQ(gen._extract_field_access_index(access("r", "b"), env), Value(7));
  EXPECT_EQ(gen._extract_field_access_index(access("r", "q"), env), Value());
  EXPECT_EQ(gen._extract_field_access_index(access("n", "b"), env), Value());
  // A field position beyond the value is an error, not a guess.
  EXPECT_EQ(error_of([&] { gen._extract_field_access_index(access("e", "b"), env); }),
            "IndexError: tuple index out of range");
  // Field c is position 2, but this tuple ends at position 1. The fallback to the first element
  // covers unknown fields only, not known ones that lie past the end.
  EXPECT_EQ(error_of([&] {
              gen._extract_field_access_index(access("t", "c"), Value::dict({{"t", tup({1, 2})}}));
            }),
            "IndexError: tuple index out of range");
  // With no type table at all, the first element is taken as well.
  SciPyCSCCodeGenerator bare(model(list({})));
  EXPECT_EQ(bare._extract_field_access_index(access("t", "c"), env), Value(10));
}

TEST(InferVarBounds, ColumnEntryThenExactNameThenBaseName) {
  SciPyCSCCodeGenerator gen(model(list({})));
  // Keeps the three containers in step: the position is read from var_names before the name is
  // appended, so it equals the index of both the new name and its bounds.
  auto column = [&](const std::string& n, BoundPair b) {
    gen.var_indices.set(n, static_cast<std::int64_t>(gen.var_names.size()));
    gen.var_names.push_back(n);
    gen.bounds.push_back(std::move(b));
  };
  column("free", BoundPair{Value(), Value()});
  column("box", BoundPair{Value(0), Value(10)});
  gen.var_indices.set("ghost", 99);  // a position without a bounds entry
  // The recorded bounds are optional tables, created here by hand because no constraint build runs
  // in this test.
  gen._collected_lbs.emplace();
  gen._collected_ubs.emplace();
  gen._collected_lbs->set("free", 1.0);
  gen._collected_ubs->set("free", 2.0);
  gen._collected_lbs->set("lonely", 2.0);
  gen._collected_lbs->set("x", 0.0);
  gen._collected_ubs->set("x", 5.0);
  gen._collected_ubs->set("cmp", 3.0);
  gen._collected_lbs->set("x2", -1.0);
  gen._collected_lbs->set("ghost", 4.0);

  struct Case {
    const char* name;
    const char* expected;
  };
  // The base name is the part before the first underscore, so cmp_flag_3 finds cmp and x2_a finds
  // x2, not x. Bracketed names, a leading underscore and a leading digit find nothing, although x
  // has recorded bounds. A side that was not recorded stays None.
  const Case cases[] = {
      {"free", "(None, None)"},  // the column's own entry wins, however open
      {"box", "(0, 10)"},
      {"lonely", "(2.0, None)"},
      {"x_3_4", "(0.0, 5.0)"},  // base name x
      {"x[(1, 'a')]", "(None, None)"},
      {"_x", "(None, None)"},
      {"3x", "(None, None)"},
      {"cmp_flag_3", "(None, 3.0)"},
      {"x2_a", "(-1.0, None)"},
      {"ghost", "(4.0, None)"},  // no entry at its position: the recorded bounds
      {"nothing", "(None, None)"},
  };
  for (const Case& c : cases) {
    auto [lo, hi] = gen._infer_var_bounds(c.name);
    EXPECT_EQ(py_repr(tup({lo, hi})), c.expected) << c.name;
  }
}

// Without the recorded tables there is no fallback to a base name. The column n has the lower
// bound 0 from its int+ type, while x_9 is no column and stays open on both sides, even though x_1
// exists.
TEST(InferVarBounds, BeforeTheConstraintBuildOnlyColumnsHaveBounds) {
  SciPyCSCCodeGenerator gen(model(list({dvar("n", "int+"), dvar("x_1")})));
  gen._build_variables();
  EXPECT_EQ(py_repr(tup({gen._infer_var_bounds("n").first, gen._infer_var_bounds("n").second})),
            "(0, None)");
  EXPECT_EQ(py_repr(tup({gen._infer_var_bounds("x_9").first, gen._infer_var_bounds("x_9").second})),
            "(None, None)");
}

}  // namespace
}  // namespace zelmar::sparse_emitter::columns_test
