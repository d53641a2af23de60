// The tuple-set reader: elements from the data mapping first, else from the first set_of_tuples
// declaration that has a value; lists, tuples and {"elements": ...} records become tuples at every
// depth, single values stay.
#include "platform/compiler/core/tuple_set_helper.hpp"

#include <gtest/gtest.h>

#include "error_cases.hpp"
#include "test_values.hpp"

namespace zelmar::platform {
namespace {

using ::zelmar::testing::lit;

// One call of the reader for the set S: data, ast and expected are Python literal texts that the
// test passes through lit.
struct ReaderCase {
  const char* name;
  const char* data;
  const char* ast;
  const char* expected;
};

// The rows pin which source answers as well as the shape of the result. An empty list under S is
// an answer, so the declared [[1, 2]] is ignored, whereas data that holds just T falls back to the
// declaration. With three declarations of S, the one without a value is passed over, [[1]] gives
// [(1,)], and the later [[2]] is neither used nor merged in.
const ReaderCase kCases[] = {
    {"list of pairs, duplicates kept", "{'S': [[1, 2], [1, 2], ('a', 4)]}", "{}",
     "[(1, 2), (1, 2), ('a', 4)]"},
    {"record holding elements", "{'S': {'elements': [[1, 2], [3, 4]], 'other': 5}}", "{}",
     "[(1, 2), (3, 4)]"},
    {"nested members become nested tuples", "{'S': [[1, [2, 3]], [4, {'elements': [5]}]]}", "{}",
     "[(1, (2, 3)), (4, (5,))]"},
    {"single values stay single", "{'S': [1, 'a', [2]]}", "{}", "[1, 'a', (2,)]"},
    {"members keyed by field names stay mappings", "{'S': [{'x': 1, 'y': 2}]}", "{}",
     "[{'x': 1, 'y': 2}]"},
    {"an empty data list wins over the declaration", "{'S': []}",
     "{'declarations': [{'type': 'set_of_tuples', 'name': 'S', 'value': [[1, 2]]}]}", "[]"},
    {"declaration value when the data lacks the set", "{'T': [[9, 9]]}",
     "{'declarations': [{'type': 'set_of_tuples', 'name': 'S', 'value': [{'elements': [1, 2]}, [3, "
     "4]]}]}",
     "[(1, 2), (3, 4)]"},
    {"an external declaration gives nothing", "{}",
     "{'declarations': [{'type': 'set_of_tuples_external', 'name': 'S', 'tuple_type': 'T'}]}",
     "[]"},
    {"the first declaration with a value answers", "{}",
     "{'declarations': [{'type': 'set_of_tuples', 'name': 'S'}, {'type': 'set_of_tuples', 'name': "
     "'S', 'value': [[1]]},"
     " {'type': 'set_of_tuples', 'name': 'S', 'value': [[2]]}]}",
     "[(1,)]"},
    {"an empty declared value answers too", "{}",
     "{'declarations': [{'type': 'set_of_tuples', 'name': 'S', 'value': []}, {'type': "
     "'set_of_tuples', 'name': 'S', 'value': [[2]]}]}",
     "[]"},
    {"other declaration kinds of the name do not count", "{}",
     "{'declarations': [{'type': 'typed_set', 'name': 'S', 'value': [1, 2]}]}", "[]"},
    {"no declarations at all", "{}", "{}", "[]"},
};

class TupleSetHelperTest : public ::testing::TestWithParam<ReaderCase> {};

TEST_P(TupleSetHelperTest, ReadsTheElements) {
  const ReaderCase& c = GetParam();
  Value data = lit(c.data);
  Value ast = lit(c.ast);
  // Cloned before the call, because a change made in place could not be seen by comparing an
  // argument with itself. A list turned into a tuple inside data or ast would fail the last two
  // checks, since the comparison tells those kinds apart.
  Value data_before = data.clone();
  Value ast_before = ast.clone();
  EXPECT_SAME_VALUE(TupleSetHelper::get_tuple_set("S", ast, data), lit(c.expected));
  EXPECT_SAME_VALUE(data, data_before);
  EXPECT_SAME_VALUE(ast, ast_before);
}

INSTANTIATE_TEST_SUITE_P(Cases, TupleSetHelperTest, ::testing::ValuesIn(kCases),
                         test_cases::case_name<ReaderCase>);

TEST(TupleSetHelperTest, AnEntryOfAnotherShapeIsReturnedItself) {
  // The declaration has a usable value on purpose: falling back to it would give [(1, 2)], which
  // differs from all the entries below. Even None under S counts as an entry and is returned.
  Value ast = lit("{'declarations': [{'type': 'set_of_tuples', 'name': 'S', 'value': [[1, 2]]}]}");
  for (const char* entry : {"((1, 2), (3, 4))", "{'x': 1}", "5", "'ab'", "None"}) {
    Value data = Value::dict();
    data.set("S", lit(entry));
    Value got = TupleSetHelper::get_tuple_set("S", ast, data);
    EXPECT_SAME_VALUE(got, lit(entry));
    // Equality alone would accept a copy, so this checks identity against the object stored in
    // data; a fresh lit(entry) would be a different object. The streamed entry tells which pass of
    // the loop failed.
    EXPECT_TRUE(got.same_object(data.at("S"))) << entry;
  }
}

TEST(TupleSetHelperTest, ReadsTheSetsOfACompiledModel) {
  // The reader and the compiler agree on the declaration's shape.
  Value ast =
      lit("{'declarations': [{'type': 'set_of_tuples', 'name': 'S', 'tuple_type': 'P',"
          " 'value': [{'elements': ['a', 1]}, {'elements': ['b', 2]}]}]}");
  // The empty dict has no S, so the elements have to come from the declaration, where the record
  // {'elements': ['a', 1]} becomes the tuple ('a', 1).
  EXPECT_SAME_VALUE(TupleSetHelper::get_tuple_set("S", ast, Value::dict()),
                    lit("[('a', 1), ('b', 2)]"));
}

}  // namespace
}  // namespace zelmar::platform
