// Declaration look-up, flat key/value data and access to the evaluator.
#include <gtest/gtest.h>

#include "shared_types/pytext.hpp"
#include "sparse_emitter/sparse_emitter.hpp"
#include "test_support.hpp"

namespace zelmar::sparse_emitter {
namespace {

using testing::model;
using testing::num;

// The smallest declaration node the look-ups need: a type and a name.
Value decl(const std::string& type, const std::string& name) {
  return Value::dict({{"type", type}, {"name", name}});
}

// Builds a loop iterator over a named range; range_type decides whether the name is looked up as a
// set, as the cases of TupleSetLoopVariables show.
Value iterator(const std::string& var, const std::string& range_type, const std::string& name) {
  return Value::dict(
      {{"iterator", var}, {"range", Value::dict({{"type", range_type}, {"name", name}})}});
}

// One name may be declared under several types. The single look-up gives the first match in
// declaration order, the plural one every match in that order, and a type narrows both.
TEST(DeclarationLookup, FirstMatchByNameAndType) {
  Value set_x = decl("set_declaration", "x");
  Value tuples_x = decl("set_of_tuples", "x");
  Value p = decl("parameter_external", "p");
  SciPyCSCCodeGenerator gen(model(Value::list({set_x, tuples_x, p}), "minimize", num(0)));

  // Identity is checked, not equality: the look-up hands out the node of the model itself, so a
  // change made through the result changes the model.
  EXPECT_TRUE(gen._find_decl("x").same_object(set_x));
  EXPECT_TRUE(gen._find_decl("x", "set_of_tuples").same_object(tuples_x));
  // A type that does not match gives None, just as an unknown name does.
  EXPECT_TRUE(gen._find_decl("x", "dvar").is_none());
  EXPECT_TRUE(gen._find_decl("missing").is_none());

  auto both = gen._find_decls("x");
  ASSERT_EQ(both.size(), 2u);
  EXPECT_TRUE(both[0].same_object(set_x));
  EXPECT_TRUE(both[1].same_object(tuples_x));
  auto typed = gen._find_decls("x", std::string("set_of_tuples"));
  ASSERT_EQ(typed.size(), 1u);
  EXPECT_TRUE(typed[0].same_object(tuples_x));
  EXPECT_TRUE(gen._find_decls("missing").empty());
}

// An empty list and a missing "declarations" key are different cases. With the key missing,
// _find_decl throws, while _find_decls and the parameter map answer as if the list were empty.
TEST(DeclarationLookup, EmptyAndAbsentDeclarationLists) {
  SciPyCSCCodeGenerator empty(model(Value::list(), "minimize", num(0)));
  EXPECT_TRUE(empty._find_decl("x").is_none());
  EXPECT_TRUE(empty._find_decls("x").empty());
  EXPECT_EQ(empty._get_param_decl_map(), Value::dict());

  SciPyCSCCodeGenerator absent(Value::dict({{"constraints", Value::list()}}));
  EXPECT_THROW(absent._find_decl("x"), KeyError);
  EXPECT_TRUE(absent._find_decls("x").empty());
  EXPECT_EQ(absent._get_param_decl_map(), Value::dict());
}

// The map is filled in declaration order, so a repeated parameter name overwrites the value but
// keeps the place of its first appearance.
TEST(DeclarationLookup, ParameterMapKeepsFirstPositionAndLastDeclaration) {
  Value ext_p = decl("parameter_external", "p");
  Value q = decl("parameter_external_explicit_indexed", "q");
  Value inline_p = decl("parameter_inline", "p");
  // Gives this declaration content that the other declarations of p do not have.
  inline_p.set("value", 5);
  Value dvar_p = decl("dvar", "p");
  Value range_r = decl("range_declaration_inline", "r");
  SciPyCSCCodeGenerator gen(
      model(Value::list({ext_p, q, inline_p, dvar_p, range_r}), "minimize", num(0)));
  Value map = gen._get_param_decl_map();
  ASSERT_EQ(map.size(), 2u);
  // p stays first although the declaration kept for it is the third in the list. The dvar named p
  // comes later still, but it is no parameter and does not replace it.
  EXPECT_EQ(map.as_dict().entry(0).first, Value("p"));
  EXPECT_TRUE(map.as_dict().entry(0).second.same_object(inline_p));
  EXPECT_TRUE(map.at("q").same_object(q));

  Value nameless = Value::dict({{"type", "parameter_inline_indexed"}});
  SciPyCSCCodeGenerator bad(model(Value::list({nameless}), "minimize", num(0)));
  // A parameter declaration without a name is an error here, not something to skip.
  EXPECT_THROW(bad._get_param_decl_map(), KeyError);
}

// The result holds the loop variables whose values are tuples, which _should_include_sum_term
// takes as its third argument. A variable counts when its range is a named_set whose declaration
// is a set of tuples, inline or external.
TEST(DeclarationLookup, TupleSetLoopVariables) {
  // x is declared twice, first as a plain set and then as a set of tuples; the first declaration
  // decides, so a loop over x gives no tuple variable.
  Value decls = Value::list({decl("set_declaration", "x"), decl("set_of_tuples", "x"),
                             decl("set_of_tuples", "Arcs"), decl("set_of_tuples_external", "E"),
                             decl("typed_set", "Cities")});
  SciPyCSCCodeGenerator gen(model(decls, "minimize", num(0)));
  struct Case {
    const char* what;
    Value iterators;
    std::set<std::string> expected;
  };
  // The result is a set, so the variable a appears once although two iterators use it. Undeclared
  // sets and iterators without a range are passed over without an error.
  std::vector<Case> cases = {
      {"first declaration of x is a plain set", Value::list({iterator("i", "named_set", "x")}), {}},
      {"two tuple-set iterators, one name",
       Value::list({iterator("a", "named_set", "Arcs"), iterator("a", "named_set", "E")}),
       {"a"}},
      {"undeclared set", Value::list({iterator("u", "named_set", "Nowhere")}), {}},
      {"typed set", Value::list({iterator("c", "named_set", "Cities")}), {}},
      {"named_range is never a tuple set", Value::list({iterator("r", "named_range", "Arcs")}), {}},
      {"iterator without range", Value::list({Value::dict({{"iterator", "k"}})}), {}},
      {"mixed",
       Value::list({iterator("a", "named_set", "Arcs"), iterator("e", "named_set", "E"),
                    iterator("c", "named_set", "Cities")}),
       {"a", "e"}},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.what);
    EXPECT_EQ(gen._get_tuple_set_names(tc.iterators), tc.expected);
  }
}

// A list such as ["a", 1, "b", 2.5] is read as pairs only when its length is even, each first item
// is text and each second one a number. Everything else gives None, which tells the caller to keep
// the data as it was.
TEST(FlatKeyValueData, ConvertsOnlyAlternatingTextAndNumber) {
  SciPyCSCCodeGenerator gen(model(Value::list(), "minimize", num(0)));
  struct Case {
    Value input;
    Value expected;  // None: not a flat key/value list
  };
  // A repeated key keeps its first position and takes its last value: b, a, b with 1, 2, 3 gives b
  // = 3, then a = 2. A boolean passes as a number. The empty list gives None and not an empty
  // mapping, and a tuple is refused even when its items alternate correctly.
  std::vector<Case> cases = {
      {Value::list({"a", 1, "b", 2.5}), Value::dict({{"a", 1}, {"b", 2.5}})},
      {Value::list({"a", 1, "a", 2}), Value::dict({{"a", 2}})},
      {Value::list({"a", true}), Value::dict({{"a", true}})},
      {Value::list({"b", 1, "a", 2, "b", 3}), Value::dict({{"b", 3}, {"a", 2}})},
      {Value::list(), Value()},
      {Value::list({"a"}), Value()},
      {Value::list({"a", 1, "b"}), Value()},
      {Value::list({"a", "b"}), Value()},
      {Value::list({1, 2}), Value()},
      {Value::list({"a", Value::list({1, 2})}), Value()},
      {Value::list({"a", Value()}), Value()},
      {Value::tuple({"a", 1}), Value()},
      {Value::dict({{"a", 1}}), Value()},
      {Value(3), Value()},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(py_repr(tc.input));
    Value got = gen._convert_flat_kv_to_dict(tc.input);
    EXPECT_EQ(got, tc.expected);
    EXPECT_EQ(got.kind(), tc.expected.kind());
    if (got.is_dict()) {
      // Key order: first position of each key.
      std::vector<Value> keys, want;
      // Key order is compared on its own, as a list, so a mapping with the right pairs in the
      // wrong order fails.
      for (const auto& kv : got.as_dict()) keys.push_back(kv.first);
      for (const auto& kv : tc.expected.as_dict()) want.push_back(kv.first);
      EXPECT_EQ(keys, want);
    }
  }
}

// The evaluator is made on first use and then kept by the generator, so anything it holds carries
// over from one evaluation to the next.
TEST(EvaluatorAccess, OneEvaluatorForAllEvaluations) {
  SciPyCSCCodeGenerator gen(model(Value::list(), "minimize", num(0)));
  EXPECT_EQ(gen._expr_evaluator, nullptr);
  EvalResult r = gen._eval_expr(num(3));
  // The literal 3 comes back as the float 3.0.
  EXPECT_EQ(r.value, Value(3.0));
  EXPECT_TRUE(r.value.is_float());
  ExpressionEvaluator* first = gen._expr_evaluator.get();
  ASSERT_NE(first, nullptr);
  // The evaluator refers back to the generator it was made for, so it must not be used once that
  // generator is gone.
  EXPECT_EQ(&first->parent, &gen);
  gen._eval_expr(num(4), Value::dict());
  // Index evaluations use the same evaluator, whether they succeed or fail.
  for (const Value& index : {Value::dict({{"type", "number_literal_index"}, {"value", 2}}),
                             Value::dict({{"type", "no_such_index"}})}) {
    // One of the two index nodes has an unknown type and may throw; the outcome does not matter
    // here, only that the evaluator is still the same object afterwards.
    try {
      gen._eval_index_expr(index, Value::dict());
    } catch (const std::exception&) {
    }
    EXPECT_EQ(gen._expr_evaluator.get(), first);
  }
}

// The arguments are checked before the evaluator is made, so a refused call leaves the generator
// as it was. Both the index node and the environment have to be mappings, and None does not stand
// for an empty environment.
TEST(EvaluatorAccess, IndexEvaluationRejectsNonMappingsBeforeMakingTheEvaluator) {
  SciPyCSCCodeGenerator gen(model(Value::list(), "minimize", num(0)));
  EXPECT_THROW(gen._eval_index_expr(num(1), Value()), TypeError);
  EXPECT_THROW(gen._eval_index_expr(Value::list(), Value::dict()), TypeError);
  EXPECT_EQ(gen._expr_evaluator, nullptr);
}

TEST(TupleSetReader, ReachesTheCompilerCoresReader) {
  // Arcs = {<1, 2>, <2, 3>} from the data mapping: the elements as tuples, in order.
  Value ast = model(Value::list({decl("set_of_tuples", "Arcs")}), "minimize", num(0));
  // The pairs are given as lists and come back as tuples; the outer value stays a list and keeps
  // its order.
  Value data = Value::dict({{"Arcs", Value::list({Value::list({1, 2}), Value::list({2, 3})})}});
  EXPECT_EQ(read_tuple_set("Arcs", ast, data),
            Value::list({Value::tuple({1, 2}), Value::tuple({2, 3})}));
}

}  // namespace
}  // namespace zelmar::sparse_emitter
