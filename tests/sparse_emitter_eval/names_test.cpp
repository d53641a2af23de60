// Name resolution: the lookup chain, variable columns with their domain check, parameter values
// from the data mapping and from declarations, and the evaluation of index texts.
#include <memory>

#include "eval_test_support.hpp"
#include "shared_types/logger.hpp"

namespace zelmar::sparse_emitter::test {
namespace {

// Puts the kind of result, its Python repr and the symbolic flag into one string, so a single
// comparison checks all three. The repr keeps number types apart: a declared 4 that comes back as
// "value 4.0" would not match "value 4".
std::string lookup_text(const LookupResult& r) {
  return std::string(r.is_var ? "var " : "value ") + py_repr(r.value) +
         (r.is_symbolic ? " symbolic" : "");
}

TEST(LookupChain, OrderOfSources) {
  // The arguments are the declarations, the data mapping and the names of the existing columns.
  // Here x is both a column and data, i is data only and q has only its declared value, so each
  // answer shows which source was used.
  auto gen = make_gen({dvar("x"), param_inline("q", 4)},
                      Value::dict({{"i", Value::dict({{1, 7.0}})}, {"x", 9}}), {"x"});
  // The environment binds i to 3 while the data holds a mapping {1: 7.0} under i. The two sources
  // therefore give different answers, 3 without indices and 7.0 for index 1.
  Value env = Value::dict({{"i", 3}, {"x", 5}});
  EXPECT_EQ(lookup_text(gen->_lookup_var_or_param("i", Value(), env)), "value 3");
  // With indices the environment is not consulted.
  EXPECT_EQ(lookup_text(gen->_lookup_var_or_param("i", list({1}), env)), "value 7.0");
  // A column wins over data of the same name; a loop variable wins over both.
  EXPECT_EQ(lookup_text(gen->_lookup_var_or_param("x")), "var 'x'");
  EXPECT_EQ(lookup_text(gen->_lookup_var_or_param("x", Value(), env)), "value 5");
  // q is neither a column nor a data entry, so the lookup gets as far as the declaration, whose
  // integer 4 comes back as the float 4.0.
  EXPECT_EQ(lookup_text(gen->_lookup_var_or_param("q")), "value 4.0");
}

// A name found nowhere raises the same SemanticError whether or not a default is asked for and
// whether or not the resolver is replaced. The error is also logged, which the memory handler
// makes visible.
TEST(LookupChain, MissingNamesAreErrorsInEveryMode) {
  auto gen = make_gen({});
  auto handler = std::make_shared<logging::MemoryHandler>();
  handler->formatter = std::make_shared<logging::Formatter>("%(levelname)s %(message)s");
  logging::Logger& log = logging::Logger::get("zelmar.sparse_emitter");
  log.add_handler(handler);
  const std::string plain = "Parameter or variable 'p' with indices None not found in environment.";
  EXPECT_EQ(error_of([&] { gen->_lookup_var_or_param("p"); }), "SemanticError: " + plain);
  EXPECT_EQ(
      error_of([&] {
        // The indices appear in the message as a Python list repr, so the text index keeps its
        // quotes: [1, 'a'].
        gen->_lookup_var_or_param("p", list({1, "a"}));
      }),
      "SemanticError: Parameter or variable 'p' with indices [1, 'a'] not found in environment.");
  // Asking for a default does not turn missing data into a zero.
  EXPECT_EQ(error_of([&] { gen->_lookup_var_or_param("p", Value(), Value(), true); }),
            "SemanticError: " + plain);
  {
    // The replacement resolver forwards to the default one with its last flag forced to true, the
    // strongest request for a default. The inner braces bound the life of the override object to
    // this one check.
    ResolverOverride zero(*gen, [&](const std::string& n, const Value& i, const Value& e, bool) {
      return gen->_resolve_param_value_default(n, i, e, true);
    });
    EXPECT_EQ(error_of([&] { gen->_lookup_var_or_param("p"); }), "SemanticError: " + plain);
  }
  // The handler comes off before the assertion below, because a failing ASSERT leaves the test at
  // once and would leave the handler attached to the named logger.
  log.remove_handler(handler);
  // This is an ASSERT rather than an EXPECT because the next line reads element 0, which an empty
  // vector does not have.
  ASSERT_GE(handler->lines.size(), 1u);
  // The first recorded line belongs to the first lookup above, the one without indices. The
  // formatter puts the level name in front of it.
  EXPECT_EQ(handler->lines[0], "ERROR [resolve_param_value] SemanticError: " + plain);
  // Indices must come as a list or None, and a bare 3 is a TypeError. Comparing rfind(text, 0)
  // with 0 tests that the message starts with the text, so the rest of the wording stays free.
  EXPECT_EQ(error_of([&] { gen->_lookup_var_or_param("p", Value(3)); }).rfind("TypeError", 0), 0u);
}

// A column is found by building its name from the variable and the index values and comparing that
// with the known column names. Spelling matters here: 2.0 and true must become 2 and 1 before the
// name is built.
TEST(VariableColumns, DirectAndParenthesisBlindMatches) {
  auto gen = make_gen(
      {dvar_indexed("x", {range_index(num(1), num(3))}), dvar_indexed("y", {set_dim("S")})},
      Value::dict(), {"x_1", "x_2", "x_3", "(y_1, 2)", "y_1, 2", "w_(1, 2)", "x_"});
  // With x, the index 2.0 gives x_2 and true gives x_1. An empty index list still adds the
  // underscore and finds x_, unlike None, which asks for a scalar column.
  const std::vector<std::pair<Value, std::string>> cases = {
      {list({2.0}), "var 'x_2'"},
      {list({true}), "var 'x_1'"},
      {list({}), "var 'x_'"},
  };
  for (const auto& [indices, text] : cases) {
    auto r = gen->_resolve_variable("x", indices);
    // The optional is dereferenced on the next line, so a miss has to end the test here.
    ASSERT_TRUE(r.has_value()) << py_repr(indices);
    EXPECT_EQ(lookup_text(*r), text);
  }
  // y_(1, 2) equals both "(y_1, 2)" and "y_1, 2" without parentheses; only the second begins
  // with "y_".
  auto r = gen->_resolve_variable("y", list({tup({1, 2})}));
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(lookup_text(*r), "var 'y_1, 2'");
  // Two separate indices are not the same as one tuple index: the column w_(1, 2) exists, yet the
  // list [1, 2] does not reach it. As w is not declared, the miss gives an empty result and no
  // domain error.
  EXPECT_FALSE(gen->_resolve_variable("w", list({1, 2})).has_value());
  // Without indices the name is compared as a whole, so x_1 is found as it stands.
  auto plain = gen->_resolve_variable("x_1", Value());
  ASSERT_TRUE(plain.has_value());
  EXPECT_FALSE(gen->_resolve_variable("x", Value()).has_value()) << "x is no scalar column";
}

// No column names are given, so each lookup misses. What is tested is how a miss is reported: a
// SemanticError if an index is known to lie outside the declared domain, an empty optional
// otherwise.
TEST(VariableColumns, DomainCheck) {
  // The domains get their members from different places: literal range bounds for x and z, a plain
  // list in the data for S, a mapping with "elements" for M, a declaration for T, and a
  // "range_data" record with start and end for R. E and U have nothing to check against.
  auto gen = make_gen(
      {dvar_indexed("x", {range_index(num(1), num(3))}),
       dvar_indexed("z", {range_index(num(1), num(3)), range_index(num(1), num(3))}),
       dvar_indexed("s", {set_dim("S")}), dvar_indexed("t", {set_dim("T")}), typed_set("T"),
       dvar_indexed("e", {set_dim("E")}), set_decl("typed_set_external", "E"),
       dvar_indexed("r", {range_dim("R")}), dvar_indexed("u", {range_dim("U")}),
       dvar_indexed("m", {set_dim("M")})},
      Value::dict({{"S", list({"a", "b"})},
                   {"M", Value::dict({{"elements", list({"p"})}})},
                   {"R", Value::dict({{"type", "range_data"}, {"start", 2}, {"end", 4}})}}));
  // Each failing position adds its own part to the message, joined by semicolons, so z[4, 0]
  // reports both 4 and 0. The index 2.5 lies between 1 and 3 but is still outside, since an
  // integer range has only whole members. The row s['a'] is inside its domain and merely has no
  // column, hence "none".
  const std::vector<std::tuple<std::string, Value, std::string>> cases = {
      {"x", list({5}),
       "SemanticError: Index [5] for 'x' is out of declared domain (5 not in [1..3])"},
      {"x", list({2.5}),
       "SemanticError: Index [2.5] for 'x' is out of declared domain (2.5 not in [1..3])"},
      {"z", list({4, 0}),
       "SemanticError: Index [4, 0] for 'z' is out of declared domain (4 not in [1..3]; 0 not in "
       "[1..3])"},
      {"s", list({"c"}),
       "SemanticError: Index ['c'] for 's' is out of declared domain (c not in S)"},
      {"t", list({"c"}),
       "SemanticError: Index ['c'] for 't' is out of declared domain (c not in T)"},
      {"m", list({"q"}),
       "SemanticError: Index ['q'] for 'm' is out of declared domain (q not in M)"},
      // An external range is checked against its data bounds.
      {"r", list({5}),
       "SemanticError: Index [5] for 'r' is out of declared domain (5 not in [2..4])"},
      // Not checkable: an undeclared range, a set with no known elements, a rank mismatch.
      {"u", list({9}), "none"},
      {"e", list({"c"}), "none"},
      {"x", list({1, 2}), "none"},
      {"s", list({"a"}), "none"},
  };
  for (const auto& [n, indices, text] : cases) {
    // A found column, an empty optional and an exception are all reduced to one string, so one
    // table can hold all three outcomes.
    std::string got;
    try {
      auto r = gen->_resolve_variable(n, indices);
      got = r ? lookup_text(*r) : "none";
    } catch (const PyError& e) {
      got = e.type_name() + ": " + e.what();
    }
    EXPECT_EQ(got, text) << n << py_repr(indices);
  }
}

// Index 2 must reach a column spelled with 2.0, and 0 one spelled with -0.0, because the numbers
// are equal although their texts differ. The same holds inside tuple elements: (2, 'a') finds
// (2.0, 'a'), in the underscore form of t as well as in the bracket form of u.
TEST(VariableColumns, WholeFloatElementsOfASetAreFoundByTheirNormalisedIndex) {
  // A set of floats holding 2.0 names its column x_2.0; a reference evaluates the index to 2.
  auto gen = make_gen({dvar_indexed("x", {set_dim("F")}),
                       dvar_indexed("y", {range_index(num(1), num(2)), set_dim("F")}),
                       dvar_indexed("t", {range_index(num(1), num(2)), set_dim("P")}),
                       dvar_indexed("u", {set_dim("P")})},
                      Value::dict({{"F", list({2.0, 0.5, -0.0})}, {"P", list({tup({2.0, "a"})})}}),
                      {"x_2.0", "x_0.5", "x_-0.0", "y_1_2.0", "y_1_0.5", "y_2_-0.0",
                       "t_2_(2.0, 'a')", "u[(2.0, 'a')]"});
  // Mixed domains are covered by y and t, where only the second position needs the set's own
  // spelling: y[1, 2] becomes y_1_2.0. The last row shows that this matching does not widen the
  // domain, since 3 equals no element of F.
  const std::vector<std::tuple<std::string, Value, std::string>> cases = {
      {"x", list({2}), "var 'x_2.0'"},
      {"x", list({2.0}), "var 'x_2.0'"},
      {"x", list({0.5}), "var 'x_0.5'"},
      {"x", list({0}), "var 'x_-0.0'"},
      {"y", list({1, 2}), "var 'y_1_2.0'"},
      {"y", list({2, 0}), "var 'y_2_-0.0'"},
      {"t", list({2, tup({2, "a"})}), "var \"t_2_(2.0, 'a')\""},
      {"u", list({tup({2, "a"})}), "var \"u[(2.0, 'a')]\""},
      {"x", list({3}), "SemanticError: Index [3] for 'x' is out of declared domain (3 not in F)"},
  };
  for (const auto& [n, indices, text] : cases) {
    std::string got;
    try {
      auto r = gen->_resolve_variable(n, indices);
      got = r ? lookup_text(*r) : "none";
    } catch (const PyError& e) {
      got = e.type_name() + ": " + e.what();
    }
    EXPECT_EQ(got, text) << n << py_repr(indices);
  }
}
TEST(ParameterData, ShapesAndKeys) {
  Value decls_list = list({});
  // The same list [10, 20, 30] is stored three times under different index domains: r0 is declared
  // over 0..2, rn over R2 = 2..4, and lst has no declaration. This shows that the first index of a
  // list comes from its declaration.
  auto gen = make_gen(
      {param_ext("r0", {range_index(num(0), num(2))}), param_ext("rn", {range_dim("R2")}),
       range_decl("R2", num(2), num(4))},
      Value::dict({{"c", 5},
                   {"cb", true},
                   {"ct", "abc"},
                   {"cl", list({1, 2})},
                   {"p", Value::dict({{1, 10.0}, {2, 20.0}})},
                   {"lab", Value::dict({{"a", 1.5}})},
                   {"nest", Value::dict({{1, Value::dict({{2, 3.0}})}})},
                   {"bools", Value::dict({{1, true}})},
                   {"tk", Value::dict({{tup({1, 2}), 7.0}, {tup({3, 4}), Value()}})},
                   {"lst", list({10, 20, 30})},
                   {"r0", list({10, 20, 30})},
                   {"rn", list({10, 20, 30})},
                   {"both", Value::dict({{"a", 1.0}})},
                   {"both__map", Value::dict({{"a", 2.0}})},
                   {"txt", Value::dict({{"1", 4.0}, {"01", 5.0}, {"n", 6.0}, {"a+1", 7.0}})}}));
  // The expected text is either the rendering of lookup_text or the exception type followed by its
  // message.
  struct Case {
    std::string name;
    Value indices;
    Value env;
    std::string expected;
  };
  // The shared start of the message ends with an open quote, so each row continues it with the
  // parameter name and the closing quote.
  const std::string nf = "SemanticError: Parameter or variable '";
  // A list position is the index minus the lower bound of the domain: r0[2] reads position 2 and
  // gives 30.0, rn[2] reads position 0 and gives 10.0, and the undeclared lst counts from 1, so
  // lst[3] gives 30.0 and lst[0] is out of domain. A key whose stored value is None counts as
  // found. For "both", the entry both__map wins over the plain one. Scalars keep true as True,
  // while an indexed true becomes 1.0.
  const std::vector<Case> cases = {
      {"c", Value(), Value::dict(), "value 5.0"},
      {"cb", Value(), Value::dict(), "value True"},
      {"ct", Value(), Value::dict(), "value 'abc'"},
      {"cl", Value(), Value::dict(), nf + "cl' with indices None not found in environment."},
      {"c", list({}), Value::dict(), "value 5.0"},
      {"p", list({"i"}), Value::dict({{"i", 2}}), "value 20.0"},
      {"p", list({"i"}), Value::dict({{"i", 3}}),
       nf + "p' with indices ['i'] not found in environment."},
      {"lab", list({"a"}), Value::dict(), "value 1.5"},
      // Elements of a set of texts that read as numbers, names or arithmetic are keys as they are.
      {"txt", list({"1"}), Value::dict(), "value 4.0"},
      {"txt", list({"01"}), Value::dict(), "value 5.0"},
      {"txt", list({"n"}), Value::dict({{"n", 1}}), "value 6.0"},
      {"txt", list({"a+1"}), Value::dict({{"a", 0}}), "value 7.0"},
      {"txt", list({"2"}), Value::dict(), nf + "txt' with indices ['2'] not found in environment."},
      {"nest", list({1, 2}), Value::dict(), "value 3.0"},
      {"bools", list({1}), Value::dict(), "value 1.0"},
      {"tk", list({1, 2}), Value::dict(), "value 7.0"},
      {"tk", list({"(1, 2)"}), Value::dict(), "value 7.0"},
      {"tk", list({1, 3}), Value::dict(), nf + "tk' with indices [1, 3] not found in environment."},
      {"tk", list({3, 4}), Value::dict(), "value None"},
      {"lst", list({1}), Value::dict(), "value 10.0"},
      {"lst", list({3}), Value::dict(), "value 30.0"},
      {"lst", list({4}), Value::dict(),
       "SemanticError: Index [4] for 'lst' is out of declared domain (4 not in [1..3])"},
      {"lst", list({0}), Value::dict(),
       "SemanticError: Index [0] for 'lst' is out of declared domain (0 not in [1..3])"},
      {"lst", list({"Paris"}), Value::dict(),
       nf + "lst' with indices ['Paris'] not found in environment."},
      {"r0", list({0}), Value::dict(), "value 10.0"},
      {"r0", list({2}), Value::dict(), "value 30.0"},
      {"rn", list({2}), Value::dict(), "value 10.0"},
      {"both", list({"a"}), Value::dict(), "value 2.0"},
      {"q", list({"i"}), Value::dict(), nf + "q' with indices ['i'] not found in environment."},
  };
  for (const auto& c : cases) {
    std::string got;
    try {
      got = lookup_text(gen->_lookup_var_or_param(c.name, c.indices, c.env));
    } catch (const PyError& e) {
      got = e.type_name() + ": " + e.what();
    }
    EXPECT_EQ(got, c.expected) << c.name << py_repr(c.indices);
  }
}

// The first indexed lookup rewrites a key and value list in the data into a mapping, so the order
// of the checks matters: data_dict is inspected after the lookup that converts it.
TEST(ParameterData, KeyValueListsBecomeMappings) {
  // "flat" alternates text keys with values and "pairs" holds two-element lists. "nums" has only
  // numbers, which could equally be plain values, so it must stay a list.
  auto gen = make_gen({}, Value::dict({{"flat", list({"a", 1.0, "b", 2.0})},
                                       {"pairs", list({list({"a", 1}), list({"b", 2})})},
                                       {"nums", list({1, 2, 3, 4})},
                                       {"empty", list({})},
                                       {"empty2", list({})}}));
  EXPECT_EQ(lookup_text(gen->_lookup_var_or_param("flat", list({"b"}))), "value 2.0");
  EXPECT_EQ(py_repr(gen->data_dict.at("flat")), "{'a': 1.0, 'b': 2.0}");
  EXPECT_EQ(lookup_text(gen->_lookup_var_or_param("pairs", list({"b"}))), "value 2.0");
  // The stored values keep their integer type. The float 2.0 above arises only in the result of
  // the lookup.
  EXPECT_EQ(py_repr(gen->data_dict.at("pairs")), "{'a': 1, 'b': 2}");
  // Read as a list, index 2 gives the second item, 2.0. Pairing the items would give {1: 2, 3: 4},
  // where key 2 is missing.
  EXPECT_EQ(lookup_text(gen->_lookup_var_or_param("nums", list({2}))), "value 2.0");
  EXPECT_EQ(py_repr(gen->data_dict.at("nums")), "[1, 2, 3, 4]");
  EXPECT_EQ(
      error_of([&] { gen->_lookup_var_or_param("empty", list({1})); }),
      "SemanticError: Parameter or variable 'empty' with indices [1] not found in environment.");
  EXPECT_EQ(py_repr(gen->data_dict.at("empty")), "{}");
  // A second empty list is needed because the lookup above has already turned "empty" into a
  // mapping. An empty index list selects the entry as a whole, so the result is the mapping itself
  // and not an error.
  EXPECT_EQ(lookup_text(gen->_lookup_var_or_param("empty2", list({}))), "value {}");
}

// These calls go straight to the resolver for declared values, without columns, environment or
// data in front of it. Its errors therefore have their own wording.
TEST(DeclaredParameters, ScalarsAndArrays) {
  // The value is given row by row, so the first index picks the row: b[2, 1] is the first item of
  // [3, 4], that is 3.
  Value b = param_inline_indexed("b", {range_index(num(1), num(2)), range_index(num(1), num(2))},
                                 list({list({1, 2}), list({3, 4})}));
  // q is declared twice. The first declaration has an empty list and yields nothing for q[1], so
  // the result 7.0 comes from the second one.
  auto gen =
      make_gen({param_inline("p", 5),
                param_inline_indexed("a", {range_index(num(1), num(3))}, list({10, 20, 30})), b,
                param_inline_indexed("mp", {set_dim("K")}, Value::dict({{"x", 1.5}, {"y", 2}})),
                param_inline_indexed("q", {range_index(num(1), num(1))}, list({})),
                param_inline("q", 7), param_inline("t", "2.5"), param_inline("bad", list({1}))});
  // A scalar ignores indices, so p[3] is 5.0. For arrays the text "2" counts as the integer 2, but
  // the float 2.0 is refused. Too few indices, as in b[2], or none at all, as for a, are errors
  // and do not return a row or the whole list.
  const std::vector<std::tuple<std::string, Value, std::string>> cases = {
      {"p", Value(), "value 5.0"},
      {"p", list({3}), "value 5.0"},
      {"a", list({2}), "value 20.0"},
      {"a", list({"2"}), "value 20.0"},
      {"a", list({4}), "SemanticError: AST parameter 'a' with indices [4] not found."},
      {"a", list({0}), "SemanticError: AST parameter 'a' with indices [0] not found."},
      {"a", list({2.0}), "SemanticError: AST parameter 'a' with indices [2.0] not found."},
      {"a", Value(), "SemanticError: AST parameter 'a' with indices None not found."},
      {"b", list({2, 1}), "value 3.0"},
      {"b", list({2}), "SemanticError: AST parameter 'b' with indices [2] not found."},
      {"mp", list({"y"}), "value 2.0"},
      {"q", list({1}), "value 7.0"},
      {"t", Value(), "value 2.5"},
  };
  for (const auto& [n, indices, text] : cases) {
    std::string got;
    try {
      got = lookup_text(gen->_resolve_ast_parameter(n, indices));
    } catch (const PyError& e) {
      got = e.type_name() + ": " + e.what();
    }
    EXPECT_EQ(got, text) << n << py_repr(indices);
  }
  // A list as the value of a scalar fails in the conversion to float, and that TypeError reaches
  // the caller unchanged and not as a SemanticError.
  EXPECT_EQ(error_of([&] { gen->_resolve_ast_parameter("bad", Value()); }),
            "TypeError: float() argument must be a string or a real number, not 'list'");
}

// An index text that can be evaluated becomes a value, and one that cannot comes back unchanged
// without an error. Results are compared by repr, so 3 and 3.0, or 1 and True, count as different.
TEST(IndexEvaluation, Texts) {
  // Names not in the environment are looked up in the data. The number under n is used, while the
  // text under lbl is not, so "lbl" stays a text.
  auto gen = make_gen({}, Value::dict({{"n", 4}, {"lbl", "x"}}));
  struct Case {
    Value idx;
    Value env;
    Value expected;
  };
  Value none_env = Value::dict();
  // Float literals inside arithmetic are cut to integers before use, but values of variables are
  // not: "i+1.7" with i = 1 is 1 + 1 = 2, while "i+1" with i = 2.5 is 3.5. Whole float results
  // become integers, so 2.0 + 1 gives 3. A literal alone keeps its type, as "2.0" shows. Leading
  // blanks are accepted for the integer " 3" but not for " 2.5".
  const std::vector<Case> cases = {
      {Value(5), none_env, Value(5)},
      {Value(2.5), none_env, Value(2.5)},
      {tup({1, 2}), none_env, tup({1, 2})},
      {Value(), none_env, Value()},
      {Value("3"), none_env, Value(3)},
      {Value("-1"), none_env, Value(-1)},
      {Value("2.0"), none_env, Value(2.0)},
      {Value("1e3"), none_env, Value(1000.0)},
      {Value("'Paris'"), none_env, Value("Paris")},
      {Value("True"), none_env, Value(true)},
      {Value("None"), none_env, Value()},
      {Value("[1, 2]"), none_env, list({1, 2})},
      {Value("07"), none_env, Value(7)},
      {Value(" 3"), none_env, Value(3)},
      {Value(" 2.5"), none_env, Value(" 2.5")},
      {Value("i+1"), Value::dict({{"i", 2}}), Value(3)},
      {Value("-i"), Value::dict({{"i", 2}}), Value(-2)},
      {Value("i//2"), Value::dict({{"i", 2}}), Value(1)},
      {Value("i*3-1"), Value::dict({{"i", 2}}), Value(5)},
      {Value("(i, i+1)"), Value::dict({{"i", 2}}), tup({2, 3})},
      {Value("i+1"), Value::dict({{"i", 2.0}}), Value(3)},
      {Value("i+1"), Value::dict({{"i", 2.5}}), Value(3.5)},
      {Value("i//2"), Value::dict({{"i", 2.5}}), Value(1)},
      {Value("i+1.7"), Value::dict({{"i", 1}}), Value(2)},
      {Value("i"), Value::dict({{"i", "Paris"}}), Value("i")},
      {Value("n"), none_env, Value(4)},
      {Value("n+1"), none_env, Value(5)},
      {Value("k"), none_env, Value("k")},
      {Value("k+1"), none_env, Value("k+1")},
      {Value("2*3"), none_env, Value(6)},
      {Value("lbl"), none_env, Value("lbl")},
      {Value("(i, j)"), Value::dict({{"i", 1}, {"j", 2}}), tup({1, 2})},
      {Value("(i, j)+1"), Value::dict({{"i", 1}, {"j", 2}}), Value("(i, j)+1")},
  };
  for (const auto& c : cases)
    EXPECT_EQ(py_repr(gen->_eval_index(c.idx, c.env)), py_repr(c.expected))
        << py_repr(c.idx) << py_repr(c.env);
  // Anything outside numbers, names, unary minus, + - * //, parentheses and tuples stays text.
  Value env = Value::dict({{"i", 2}});
  // Each text is a division, call, comparison, attribute access or other form outside the accepted
  // grammar, or divides by zero. Returning it unchanged matters because the caller may still use
  // it as a plain text key.
  for (const char* refused :
       {"i/2", "i%2", "i**2", "+i", "f(i)", "i<2", "i//0", "i if i else 0", "[i][0]",
        "__import__('os')", "i.real", "not i", "i and 1", "lambda: 1", "i;1", "i=1"})
    EXPECT_EQ(py_repr(gen->_eval_index(Value(refused), env)), py_repr(Value(refused))) << refused;
  // An empty environment is a mapping, None is not. The TypeError comes even for "1", which needs
  // no name at all.
  EXPECT_EQ(error_of([&] { gen->_eval_index(Value("1"), Value()); }).rfind("TypeError", 0), 0u);
}

// Covers the borders of the small grammar: number spellings, nesting, line breaks, comments and
// overflow.
TEST(IndexEvaluation, RestrictedArithmetic) {
  auto gen = make_gen({});
  Value env = Value::dict({{"i", 2}, {"f", 2.5}});
  // "2.9*i" with i = 2 is 4 and not 5, because 2.9 is cut to 2 before the multiplication. "f//-2"
  // with f = 2.5 rounds down as Python does, from -1.25 to -2. A line break is accepted inside
  // parentheses only; the refused list below has the same sum without them.
  const std::vector<std::pair<std::string, Value>> accepted = {
      {"0x10+i", Value(18)},   {"1_0*i", Value(20)},
      {"(i,)", tup({2})},      {"()", tup({})},
      {"i # note", Value(2)},  {"2.9*i", Value(4)},
      {"-(-i)", Value(2)},     {"True+i", Value(3)},
      {"(i+\n1)", Value(3)},   {"i - -1", Value(3)},
      {"f*2", Value(5)},       {"f//-2", Value(-2)},
      {"i, i*2", tup({2, 4})}, {"((i, 1), i)", tup({tup({2, 1}), 2})},
  };
  for (const auto& [text, expected] : accepted)
    EXPECT_EQ(py_repr(gen->_eval_index(Value(text), env)), py_repr(expected)) << text;
  // The largest signed 64-bit integer plus 2 would overflow, and 1e400 is too large for a double.
  // Both leave the text as it is instead of giving a wrapped or infinite index. "i j" fails
  // because something remains after a complete expression.
  for (const char* refused :
       {"None+1", "1e400+i", "i+\n1", "i//0.0", "9223372036854775807+i", "0b2", "1__0+i", "i j"})
    EXPECT_EQ(py_repr(gen->_eval_index(Value(refused), env)), py_repr(Value(refused))) << refused;
}

}  // namespace
}  // namespace zelmar::sparse_emitter::test
