// The stored name an indexed reference denotes, the underscore name formatter and the
// normalisation of index values.
#include "columns_test_support.hpp"

namespace zelmar::sparse_emitter::columns_test {
namespace {

// A generator whose var_indices holds `columns` and whose data mapping is `data`.
std::unique_ptr<SciPyCSCCodeGenerator> with_columns(const std::vector<std::string>& columns,
                                                    const Value& data = Value::dict()) {
  // The model declares nothing and _build_variables is not called, so the generator holds exactly
  // the listed columns.
  auto gen = std::make_unique<SciPyCSCCodeGenerator>(model(list({})), data);
  for (const std::string& c : columns) {
    // The size is read before the push, so each name maps to its own position in var_names.
    // Swapping the two statements would shift every index by one.
    gen->var_indices.set(c, static_cast<std::int64_t>(gen->var_names.size()));
    gen->var_names.push_back(c);
  }
  return gen;
}

// Each case registers one column, or a column and a data entry, and expects the name the lookup
// settles on. With base x and indices 1 and 2, the data key x[(1, 2)] is tried before x_1_2, so it
// wins even though only x_1_2 is a column.
TEST(IndexedReferenceNames, TheFirstPresentCandidateWins) {
  struct Case {
    const char* what;
    // May already carry an index: y[1] with the further index 2 is cleaned to y_1 and finds y_1_2.
    // The cleaning needs both brackets, so z[1 stays as it is and finds nothing.
    std::string base;
    std::vector<Value> dims;
    // Values for the index names in dims. A name missing here does not raise; it is spelled None,
    // as in x_None.
    Value env;
    std::vector<std::string> columns;
    // Keys here count as present names just as columns do.
    Value data;
    // Equals base when no candidate is present, so a returned name is not proof that a column
    // exists.
    std::string expected;
  };
  const Value no_data = Value::dict();
  const Case cases[] = {
      {"one integer", "x", {lit_idx(3)}, Value::dict(), {"x_3"}, no_data, "x_3"},
      {"two integers", "x", {lit_idx(1), lit_idx(2)}, Value::dict(), {"x_1_2"}, no_data, "x_1_2"},
      {"a data entry under an earlier candidate wins over a column",
       "x",
       {lit_idx(1), lit_idx(2)},
       Value::dict(),
       {"x_1_2"},
       Value::dict({{"x[(1, 2)]", 7}}),
       "x[(1, 2)]"},
      {"one tuple from the environment",
       "x",
       {ref("t")},
       Value::dict({{"t", tup({1, "a"})}}),
       {"x[(1, 'a')]"},
       no_data,
       "x[(1, 'a')]"},
      {"a text from the environment",
       "x",
       {ref("s")},
       Value::dict({{"s", "a"}}),
       {"x_a"},
       no_data,
       "x_a"},
      {"a base that is itself indexed",
       "y[1]",
       {lit_idx(2)},
       Value::dict(),
       {"y_1_2"},
       no_data,
       "y_1_2"},
      {"an integral float does not find the integer column",
       "x",
       {lit_idx(2.0)},
       Value::dict(),
       {"x_2"},
       no_data,
       "x"},
      {"an index name the environment lacks",
       "x",
       {ref("i")},
       Value::dict(),
       {"x_None"},
       no_data,
       "x_None"},
      {"nothing present gives the base",
       "x",
       {ref("i")},
       Value::dict({{"i", 9}}),
       {"x_1"},
       no_data,
       "x"},
      {"no dimensions tries x[()]", "x", {}, Value::dict(), {"x[()]"}, no_data, "x[()]"},
      {"a column named base_ is never a candidate", "x", {}, Value::dict(), {"x_"}, no_data, "x"},
      {"quotes survive the cleaning of a bracketed base",
       "z[(1, 'a')]",
       {lit_idx(3)},
       Value::dict(),
       {"z_1_'a'_3"},
       no_data,
       "z_1_'a'_3"},
      {"a base with [ but no ] is not cleaned",
       "z[1",
       {lit_idx(3)},
       Value::dict(),
       {"z_1_3"},
       no_data,
       "z[1"},
      {"a single tuple, wrapped in a one-item tuple",
       "x",
       {ref("t")},
       Value::dict({{"t", tup({1, "a"})}}),
       {"x[((1, 'a'),)]"},
       no_data,
       "x[((1, 'a'),)]"},
      {"a single tuple after the underscore",
       "x",
       {ref("t")},
       Value::dict({{"t", tup({1, "a"})}}),
       {"x_(1, 'a')"},
       no_data,
       "x_(1, 'a')"},
      {"an environment value that is an evaluation pair",
       "x",
       {ref("i")},
       Value::dict({{"i", tup({Value::dict(), 4})}}),
       {"x_4"},
       no_data,
       "x_4"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh generator per case keeps the columns of one case from satisfying the lookup of the
    // next.
    auto gen = with_columns(c.columns, c.data);
    EXPECT_EQ(gen->_multi_indexed_var_name(idx(c.base, c.dims), c.env), c.expected);
  }
}

TEST(IndexedReferenceNames, OtherNodesGiveTheirName) {
  auto gen = with_columns({"x_1"});
  // The node's name field decides, not its value field, and q comes back although no such column
  // is registered.
  EXPECT_EQ(gen->_multi_indexed_var_name(node({{"type", "name"}, {"name", "q"}, {"value", "x"}}),
                                         Value::dict()),
            "q");
  // With the dimensions entry absent altogether, the lookup must still return the name instead of
  // failing on the missing key.
  Value without_dims = node({{"type", "indexed_name"}, {"name", "x"}});
  EXPECT_EQ(gen->_multi_indexed_var_name(without_dims, Value::dict()), "x");
}

TEST(IndexedReferenceNames, TheIndexEvaluatorIsAskedForEveryIndexButNumberLiterals) {
  auto gen = with_columns({"x_5_1", "x_6"});
  std::vector<std::string> asked;
  IndexEvaluator ev = [&](const Value& dim, const Value&) {
    asked.push_back(py_str(dim.at("name")));
    // Here the value half of the result is itself a pair of a dict and 6. The lookup has to unwrap
    // it once more to arrive at x_6.
    if (dim.at("name") == Value("p")) return EvalResult(CoefMap(), tup({Value::dict(), 6}));
    return EvalResult(CoefMap(), Value(5));
  };
  // The environment is empty, so the 5 in x_5_1 can only come from the evaluator, while the
  // literal 1 is read directly from its node.
  EXPECT_EQ(gen->_multi_indexed_var_name(idx("x", {ref("i"), lit_idx(1)}), Value::dict(), ev),
            "x_5_1");
  // Checked before the next lookup, which appends p. The single entry also shows that i is
  // evaluated once, however many candidate names are then tried.
  EXPECT_EQ(asked, std::vector<std::string>{"i"});
  // A value that is itself an evaluation pair gives its second item.
  EXPECT_EQ(gen->_multi_indexed_var_name(idx("x", {ref("p")}), Value::dict(), ev), "x_6");
}

TEST(IndexedReferenceNames, AColumnMadeLaterIsFoundByLaterCalls) {
  auto gen = with_columns({});
  Value ref_node = idx("x", {lit_idx(3)});
  EXPECT_EQ(gen->_multi_indexed_var_name(ref_node, Value::dict()), "x");
  // Only var_indices is updated, which is enough for the lookup. The earlier miss must not be
  // remembered, or the second call would still give x.
  gen->var_indices.set("x_3", 0);
  EXPECT_EQ(gen->_multi_indexed_var_name(ref_node, Value::dict()), "x_3");
}

TEST(IndexedReferenceNames, FindsEveryColumnTheDeclarationsMake) {
  // Whatever the declaration shape, a reference with the same index values finds its column.
  Value decls =
      list({tuple_set("TS"), typed_set("S"), dvar_indexed("t", {set_dim("TS")}),
            dvar_indexed("s", {set_dim("S")}),
            dvar_indexed("m", {set_dim("S"), range_index(num(1), num(2)), set_dim("TS")})});
  // The values with a space and an apostrophe matter because _format_varname rewrites both in
  // underscore names. The lookup starts from the raw values and must still reach the name that the
  // declaration stored.
  Value data =
      Value::dict({{"TS", list({tup({1, "a"}), tup({2, "b c"})})}, {"S", list({"north", "it's"})}});
  SciPyCSCCodeGenerator gen(model(decls), data);
  gen._build_variables();
  std::size_t found = 0;
  for (const Value& t : {tup({1, "a"}), tup({2, "b c"})}) {
    Value env = Value::dict({{"t", t}});
    // A miss would return the bare base t, which is no column here because all three declarations
    // are indexed, so the membership check catches it.
    EXPECT_TRUE(gen.var_indices.contains(gen._multi_indexed_var_name(idx("t", {ref("t")}), env)));
    ++found;
    for (const char* s : {"north", "it's"}) {
      for (int k = 1; k <= 2; ++k) {
        // The reference below lists s, k, t in the order of the dimensions of m; the order of the
        // entries in this mapping plays no part.
        Value env3 = Value::dict({{"s", s}, {"k", k}, {"t", t}});
        std::string column =
            gen._multi_indexed_var_name(idx("m", {ref("s"), ref("k"), ref("t")}), env3);
        EXPECT_TRUE(gen.var_indices.contains(column)) << column;
        ++found;
      }
    }
  }
  for (const char* s : {"north", "it's"}) {
    Value env = Value::dict({{"s", s}});
    EXPECT_TRUE(gen.var_indices.contains(gen._multi_indexed_var_name(idx("s", {ref("s")}), env)));
    ++found;
  }
  // Ties the references tried to the columns made: 2 for t, 2 * 2 * 2 = 8 for m and 2 for s, 12 in
  // all. A declaration that made extra columns would fail here even if every lookup succeeded.
  EXPECT_EQ(found, gen.var_names.size());
}

// Unlike the lookup, which does not find x_2 from the index 2.0, the formatter writes an integral
// float without its fraction. A tuple is spread into separate parts, whereas a list stays one part
// with its brackets.
TEST(FormatVarname, UnderscorePartsAndBracketForm) {
  struct Case {
    const char* what;
    Value indices;
    // Selects the bracket form, which keeps the quotes and is built from the first index alone.
    bool tuple_indexed;
    std::string expected;
  };
  const Case cases[] = {
      {"tuple parts joined, spaces and integral floats normalised", list({tup({1, "a b"}), 2.0}),
       false, "x_1_a_b_2"},
      {"bracket form of the first item", list({tup({"a", 1})}), true, "x[('a', 1)]"},
      {"a list is one part, cleaned", list({list({1, "b c"})}), false, "x_[1,_b_c]"},
      {"quotes are removed", list({"it's", "say \"hi\""}), false, "x_its_say_hi"},
      {"truth values and big integral floats", list({true, 1e20, -0.0, 1.5}), false,
       "x_True_100000000000000000000_0_1.5"},
      {"no indices", list({}), false, "x_"},
  };
  auto gen = with_columns({});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(gen->_format_varname("x", c.indices, c.tuple_indexed), c.expected);
  }
  // The bracket form needs a first item, so an empty list raises. The underscore form accepts the
  // same list and gives x_.
  EXPECT_EQ(error_of([&] { gen->_format_varname("x", list({}), true); }),
            "IndexError: list index out of range");
}

// Bracketed names contain the printed tuple, as in x[(1, 'a')], so an index left as a list would
// print with square brackets and spell a different name.
TEST(NormalizeIndex, SequencesBecomeTuplesAtEveryDepth) {
  EXPECT_EQ(py_repr(SciPyCSCCodeGenerator::normalize_index(list({1, list({2, 3})}))),
            "(1, (2, 3))");
  // The outer value is already a tuple, yet the list inside it must still be converted.
  EXPECT_EQ(py_repr(SciPyCSCCodeGenerator::normalize_index(tup({list({}), "a"}))), "((), 'a')");
  EXPECT_EQ(py_repr(SciPyCSCCodeGenerator::normalize_index(list({}))), "()");
  for (const Value& v : {Value("a"), Value(3), Value(), Value(2.5)})
    EXPECT_EQ(SciPyCSCCodeGenerator::normalize_index(v), v);
  auto gen = with_columns({});
  Value t = tup({1, 2});
  // Compares identity, not equality: a plain tuple comes back as the same object, which a rebuilt
  // copy with equal items would not satisfy.
  EXPECT_TRUE(gen->_normalize_index_for_varname(t).same_object(t));
}

}  // namespace
}  // namespace zelmar::sparse_emitter::columns_test
