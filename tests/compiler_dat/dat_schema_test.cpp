// Named tuples under a schema from the model's declarations: field order, nested tuple types,
// tuple keys, and the checks of fields and arity.
#include <gtest/gtest.h>

#include <string>

#include "platform/compiler/core/dat_parser.hpp"
#include "shared_types/errors.hpp"
#include "shared_types/pytext.hpp"

namespace zelmar::platform {
namespace {

// tuple arc { int o; int d; float cap; }   tuple route { int id; arc a; }
// {arc} A; arc one; route r;  float cost[A];  float rows[1..2][A];  route plan[1..2];
DatSchema model_schema() {
  DatSchema s;
  // The order of this list is the order of fields in the resulting tuple: #<d: 2, o: 1, cap: 5>#
  // must come out as (1, 2, 5).
  s.tuple_types["arc"] = {{"o", ""}, {"d", ""}, {"cap", ""}};
  // The second part of a pair links a field to another tuple type, so checks go down into nested
  // tuples. For r, the text <1, <1, 2>> is refused at the inner tuple, which has 2 of arc's 3
  // fields.
  s.tuple_types["route"] = {{"id", ""}, {"a", "arc"}};
  // The type belongs to the tuples inside the entry, whatever holds them: A is a set, one a single
  // tuple and plan an array.
  s.value_tuple_type["A"] = "arc";
  s.value_tuple_type["one"] = "arc";
  s.value_tuple_type["r"] = "route";
  s.value_tuple_type["plan"] = "route";
  // Names a type that tuple_types lacks on purpose. The row for ghost expects the written order
  // (2, 1) and no error.
  s.value_tuple_type["ghost"] = "undeclared_type";
  // Key types have a map of their own because they describe the index and not the value: cost
  // holds plain numbers under arc keys.
  s.key_tuple_types["cost"] = {"arc"};
  // One element for each dimension, outermost first. The second makes arcs of the inner keys,
  // while the outer level of rows is an ordinary array.
  s.key_tuple_types["rows"] = {"", "arc"};
  return s;
}

struct SchemaCase {
  const char* label;
  const char* dat;
  const char* expected;
};

const SchemaCase kCases[] = {
    {"named tuples in declared field order", "A = {#<d: 2, o: 1, cap: 5>#, <3, 4, 6.5>};",
     "{'A': [(1, 2, 5), (3, 4, 6.5)]}"},
    {"a single tuple-valued entry", "one = #<cap: 1.5 o: 7 d: 8>#;", "{'one': (7, 8, 1.5)}"},
    {"nested tuple type of a field", "r = #<a: #<d: 2, o: 1, cap: 3>#, id: 7>#;",
     "{'r': (7, (1, 2, 3))}"},
    {"nested positional inside named", "r = #<a: <1, 2, 3>, id: 7>#;", "{'r': (7, (1, 2, 3))}"},
    {"tuple array of a tuple type, keyed", "plan = #[1: #<a: <1,2,3>, id: 4>#, 2: <5, <6,7,8>>]#;",
     "{'plan': {1: (4, (1, 2, 3)), 2: (5, (6, 7, 8))}}"},
    {"tuple keys in declared order", "cost = #[#<cap: 5, d: 2, o: 1>#: 1.5, <3, 4, 6>: 2]#;",
     "{'cost': {(1, 2, 5): 1.5, (3, 4, 6): 2}}"},
    {"key types per dimension", "rows = [#[#<d: 2, o: 1, cap: 0>#: 1]# #[<1, 2, 0>: 2]#];",
     "{'rows': [{(1, 2, 0): 1}, {(1, 2, 0): 2}]}"},
    {"names outside the schema keep the written order", "other = #<y: 2, x: 1>#;",
     "{'other': (2, 1)}"},
    {"an undeclared tuple type means no schema", "ghost = #<y: 2, x: 1>#;", "{'ghost': (2, 1)}"},
};

class DatSchemaValues : public ::testing::TestWithParam<SchemaCase> {};

TEST_P(DatSchemaValues, GivesTheDataMapping) {
  const DatSchema schema = model_schema();
  const SchemaCase& c = GetParam();
  // Declared outside the try block so that only the parsing is guarded and the comparison can
  // follow it.
  Value data;
  try {
    data = parse_dat_document(c.dat, &schema).data;
  } catch (const PyError& e) {
    // FAIL returns from the test, so the comparison below never runs on a value that was not
    // filled in.
    FAIL() << e.type_name() << ": " << e.what();
  }
  EXPECT_EQ(py_repr(data), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Table, DatSchemaValues, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<SchemaCase>& info) {
                           std::string name;
                           for (const char* p = info.param.label; *p; ++p)
                             name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                           return name;
                         });

struct SchemaError {
  const char* label;
  const char* dat;
  // A wrong or repeated field is placed at its name, but a missing field or a wrong count at the
  // start of the tuple. In "A = {#<o: 1, d: 2>#};" the missing cap is reported at column 6, where
  // #< begins.
  int line, column;
  const char* message;
};

const SchemaError kErrors[] = {
    {"unknown field", "A = {#<o: 1, d: 2, q: 3>#};", 1, 20, "tuple type 'arc' has no field 'q'"},
    {"missing field", "A = {#<o: 1, d: 2>#};", 1, 6,
     "the tuple lacks field 'cap' of tuple type 'arc'"},
    {"field twice", "one = #<o: 1, o: 2, d: 3, cap: 4>#;", 1, 15, "field 'o' is given twice"},
    {"too few positional fields", "A = {<1, 2, 3> <1, 2>};", 1, 16,
     "a tuple of type 'arc' has 3 fields, but 2 are given"},
    {"too many positional fields", "one = <1, 2, 3, 4>;", 1, 7,
     "a tuple of type 'arc' has 3 fields, but 4 are given"},
    {"nested type checked too", "r = <1, <1, 2>>;", 1, 9,
     "a tuple of type 'arc' has 3 fields, but 2 are given"},
    {"key tuples checked", "cost = #[<1, 2>: 3]#;", 1, 10,
     "a tuple of type 'arc' has 3 fields, but 2 are given"},
};

class DatSchemaErrors : public ::testing::TestWithParam<SchemaError> {};

TEST_P(DatSchemaErrors, ReportsLineColumnAndMessage) {
  const DatSchema schema = model_schema();
  const SchemaError& c = GetParam();
  try {
    parse_dat_document(c.dat, &schema);
    FAIL() << "no error for: " << c.dat;
  } catch (const SemanticError& e) {
    std::string text = e.what();
    // Only the first line is compared; the quoted line and the caret are left to the tests of the
    // error text.
    EXPECT_EQ(text.substr(0, text.find('\n')), "Data error at line " + std::to_string(c.line) +
                                                   ", column " + std::to_string(c.column) + ": " +
                                                   c.message);
    // An optional equals a plain number only if it holds that number, so an absent line fails here
    // without a dereference.
    EXPECT_EQ(e.lineno(), c.line);
    EXPECT_EQ(e.column(), c.column);
  }
}

INSTANTIATE_TEST_SUITE_P(Table, DatSchemaErrors, ::testing::ValuesIn(kErrors),
                         [](const ::testing::TestParamInfo<SchemaError>& info) {
                           std::string name;
                           for (const char* p = info.param.label; *p; ++p)
                             name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                           return name;
                         });

}  // namespace
}  // namespace zelmar::platform
