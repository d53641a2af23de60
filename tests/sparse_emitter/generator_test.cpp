// Construction of the generator: the working data mapping, inline parameters, initial state,
// loggers and argument checks.
#include <gtest/gtest.h>

#include "shared_types/logger.hpp"
#include "sparse_emitter/sparse_emitter.hpp"
#include "test_support.hpp"

namespace zelmar::sparse_emitter {
namespace {

using testing::model;
using testing::num;

// A scalar parameter whose value is written in the model; the constructor copies such values into
// the working data.
Value inline_param(const std::string& name, const Value& value) {
  return Value::dict({{"type", "parameter_inline"}, {"name", name}, {"value", value}});
}

Value ast_with(Value declarations) { return model(declarations, "minimize", num(0)); }

// The constructor starts from a copy of the data and adds each scalar inline parameter whose name
// is not there yet. This one rule explains the cases: data wins over the model, and the first of
// two inline declarations wins over the second.
TEST(GeneratorConstruction, WorkingDataMappingTakesInlineParametersAfterTheData) {
  struct Case {
    const char* what;
    Value declarations;
    Value data;  // None: no data mapping
    Value expected;
  };
  // An inline parameter of the indexed type; unlike a scalar one, its value does not go into the
  // working data.
  Value indexed = Value::dict({{"type", "parameter_inline_indexed"},
                               {"name", "a"},
                               {"value", Value::list({1, 2})},
                               {"dimensions", Value::list()}});
  std::vector<Case> cases = {
      {"no data, inline p", Value::list({inline_param("p", 5)}), Value(), Value::dict({{"p", 5}})},
      {"no data, no inline", Value::list(), Value(), Value::dict()},
      {"data wins over the model", Value::list({inline_param("p", 5)}), Value::dict({{"p", 7}}),
       Value::dict({{"p", 7}})},
      {"first inline declaration wins", Value::list({inline_param("q", 1), inline_param("q", 2)}),
       Value(), Value::dict({{"q", 1}})},
      {"indexed inline adds nothing", Value::list({indexed}), Value(), Value::dict()},
      {"data first, inline appended", Value::list({inline_param("p", 5)}), Value::dict({{"n", 3}}),
       Value::dict({{"n", 3}, {"p", 5}})},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.what);
    SciPyCSCCodeGenerator gen(ast_with(tc.declarations), tc.data);
    EXPECT_EQ(gen.data_dict, tc.expected);
    // Insertion order is part of the mapping (the data section writes in this order).
    std::vector<Value> keys, expected_keys;
    // The keys are gathered in iteration order, so n before p is checked as well as the pairs
    // themselves.
    for (const auto& kv : gen.data_dict.as_dict()) keys.push_back(kv.first);
    for (const auto& kv : tc.expected.as_dict()) expected_keys.push_back(kv.first);
    EXPECT_EQ(keys, expected_keys);
  }
}

// The copy is shallow. Adding a key to the generator's mapping leaves the caller's alone, but a
// list stored in it is the same object on both sides, so changing that list in place would show in
// the caller's data.
TEST(GeneratorConstruction, CallerDataMappingIsNeitherChangedNorShared) {
  Value shared_list = Value::list({1, 2, 3});
  Value data = Value::dict({{"n", 3}, {"w", shared_list}});
  SciPyCSCCodeGenerator gen(ast_with(Value::list({inline_param("p", 5)})), data);
  EXPECT_EQ(data.size(), 2u);
  EXPECT_FALSE(data.has("p"));
  EXPECT_FALSE(gen.data_dict.same_object(data));
  // Values are shared, not copied.
  EXPECT_TRUE(gen.data_dict.at("w").same_object(shared_list));
  // data and data_dict are one object.
  EXPECT_TRUE(gen.data.same_object(gen.data_dict));
  // Writes through one name and reads through the other, then checks that the caller's mapping did
  // not get the key.
  gen.data.set("added", 1);
  EXPECT_EQ(gen.data_dict.get("added"), Value(1));
  EXPECT_FALSE(data.has("added"));
}

// The constructor accepts a model without a "declarations" key and has no inline parameters to
// add; _find_decl on such a model does throw. The generator keeps the model itself, not a copy.
TEST(GeneratorConstruction, AbsentDeclarationsConstructWithTheDataCopy) {
  Value ast = Value::dict({{"objective", Value::dict()}, {"constraints", Value::list()}});
  SciPyCSCCodeGenerator gen(ast, Value::dict({{"n", 4}}));
  EXPECT_EQ(gen.data_dict, Value::dict({{"n", 4}}));
  EXPECT_TRUE(gen.ast.same_object(ast));
}

// Whether the name is already in the data is settled before "value" is read. A declaration without
// a value is therefore an error on its own but harmless when the data supplies p.
TEST(GeneratorConstruction, InlineParameterWithoutValueFailsUnlessTheDataHasIt) {
  Value decl = Value::dict({{"type", "parameter_inline"}, {"name", "p"}});
  EXPECT_THROW(SciPyCSCCodeGenerator(ast_with(Value::list({decl}))), KeyError);
  SciPyCSCCodeGenerator gen(ast_with(Value::list({decl})), Value::dict({{"p", 1}}));
  EXPECT_EQ(gen.data_dict.at("p"), Value(1));
  // The name is needed for that test, so leaving it out is a KeyError even with a value present.
  Value nameless = Value::dict({{"type", "parameter_inline"}, {"value", 1}});
  EXPECT_THROW(SciPyCSCCodeGenerator(ast_with(Value::list({nameless}))), KeyError);
}

// The model has to be a mapping, the data a mapping or None, and each declaration a mapping. The
// wrong kind is refused at construction and not later, when the script is built.
TEST(GeneratorConstruction, WrongArgumentKindsAreTypeErrors) {
  EXPECT_THROW(SciPyCSCCodeGenerator(Value::list()), TypeError);
  EXPECT_THROW(SciPyCSCCodeGenerator(Value("model")), TypeError);
  EXPECT_THROW(SciPyCSCCodeGenerator(ast_with(Value::list()), Value("data")), TypeError);
  EXPECT_THROW(SciPyCSCCodeGenerator(ast_with(Value::list()), Value::list()), TypeError);
  EXPECT_THROW(SciPyCSCCodeGenerator(ast_with(Value::list({Value::list()}))), TypeError);
}

// Separates two kinds of state: members that start out empty, and optional ones that are absent
// until a later step makes them. Code that reads an optional one has to check it or run after the
// step that sets it.
TEST(GeneratorConstruction, InitialStateAndLaterAttributesAbsent) {
  SciPyCSCCodeGenerator gen(ast_with(Value::list()));
  EXPECT_TRUE(gen.scipy_code_lines.empty());
  EXPECT_EQ(gen.indent_level, 0);
  EXPECT_TRUE(gen.var_names.empty());
  EXPECT_EQ(gen.var_indices.size(), 0u);
  EXPECT_TRUE(gen.bounds.empty());
  EXPECT_TRUE(gen.c.empty());
  EXPECT_TRUE(gen.A_eq.empty());
  EXPECT_TRUE(gen.b_eq.empty());
  EXPECT_TRUE(gen.A_ub.empty());
  EXPECT_TRUE(gen.b_ub.empty());
  EXPECT_EQ(gen.results_varname, "results");
  EXPECT_EQ(gen._comparison_truth_cache.size(), 0u);
  EXPECT_EQ(gen._bool_subtree_cache.size(), 0u);
  EXPECT_TRUE(gen.lower_bounds.empty());
  EXPECT_TRUE(gen.upper_bounds.empty());
  EXPECT_EQ(gen.obj_const_offset, 0.0);

  EXPECT_FALSE(gen.tuple_types.has_value());
  EXPECT_FALSE(gen.integrality.has_value());
  // Null until the first evaluation asks for it.
  EXPECT_EQ(gen._expr_evaluator, nullptr);
  EXPECT_FALSE(gen._allow_symbolic_bool.has_value());
  // ConstraintBuild relies on this difference: the collected bounds are made by the first build
  // and kept by the next.
  EXPECT_FALSE(gen._collected_lbs.has_value());
  EXPECT_FALSE(gen._collected_ubs.has_value());
  EXPECT_FALSE(gen.aux_created.has_value());
  EXPECT_FALSE(gen._impl_counter.has_value());
}

TEST(GeneratorConstruction, ModuleConstants) {
  EXPECT_EQ(BIG_M_DEFAULT, 1e6);
  EXPECT_EQ(BOOL_EPS, 1e-6);
}

// Loggers are shared by the whole process, so handlers and levels set in one test would change the
// counts in the next. Resetting before and after also shields the tests in this fixture from
// loggers made by other tests, and the other way round.
class GeneratorLoggers : public ::testing::Test {
 protected:
  void SetUp() override { logging::Logger::reset_all(); }
  void TearDown() override { logging::Logger::reset_all(); }
};

// Both generators get the same named logger. The second finds a handler in place and adds none;
// otherwise each message would be written once per generator.
TEST_F(GeneratorLoggers, DefaultLoggerGetsOneHandlerAndInfoLevel) {
  SciPyCSCCodeGenerator first(ast_with(Value::list()));
  SciPyCSCCodeGenerator second(ast_with(Value::list()));
  logging::Logger& log = logging::Logger::get("SciPyCSCCodeGenerator");
  EXPECT_EQ(first.logger, &log);
  EXPECT_EQ(second.logger, &log);
  EXPECT_EQ(log.handler_count(), 1u);
  EXPECT_EQ(log.level(), logging::INFO);
}

// A handler further up already receives the messages, so one more on this logger would write them
// twice. The level is set to INFO all the same.
TEST_F(GeneratorLoggers, DefaultLoggerGetsNoHandlerWhenAnAncestorHasOne) {
  // Called without a name, get returns the root logger, the ancestor of all named ones.
  logging::Logger::get().add_handler(std::make_shared<logging::MemoryHandler>());
  SciPyCSCCodeGenerator gen(ast_with(Value::list()));
  logging::Logger& log = logging::Logger::get("SciPyCSCCodeGenerator");
  EXPECT_EQ(log.handler_count(), 0u);
  EXPECT_EQ(log.level(), logging::INFO);
}

// A logger from the host belongs to the host: the generator adds no handler and does not lower
// ERROR to the INFO it gives its default logger.
TEST_F(GeneratorLoggers, LoggerPassedInIsKeptUnchanged) {
  logging::Logger& mine = logging::Logger::get("host.logger");
  auto handler = std::make_shared<logging::MemoryHandler>();
  mine.add_handler(handler);
  mine.set_level(logging::ERROR);
  SciPyCSCCodeGenerator gen(ast_with(Value::list()), Value(), &mine);
  EXPECT_EQ(gen.logger, &mine);
  EXPECT_EQ(mine.handler_count(), 1u);
  EXPECT_EQ(mine.level(), logging::ERROR);
}

// Covers the module's own logger, which is apart from the generator's. Calling the set-up twice
// leaves one handler, so it can be called from several places.
TEST_F(GeneratorLoggers, ModuleLoggerHandlerWritesDebugLinesInTheBackEndFormat) {
  ensure_module_log_handler();
  ensure_module_log_handler();
  logging::Logger& log = module_logger();
  EXPECT_EQ(log.name(), "zelmar.sparse_emitter");
  EXPECT_EQ(log.handler_count(), 1u);
  EXPECT_EQ(log.level(), logging::NOTSET);  // the host decides what is emitted
  // The set-up leaves the level unset, so the test has to choose DEBUG itself for the line to be
  // written.
  log.set_level(logging::DEBUG);
  ::testing::internal::CaptureStderr();
  log.debug("[EVAL] trace");
  // The full text is compared: level in brackets, logger name, message and one line break. A
  // second handler would show up here as a repeated line.
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "[DEBUG] zelmar.sparse_emitter: [EVAL] trace\n");
}

TEST_F(GeneratorLoggers, ModuleLoggerGetsNoHandlerWhenAnAncestorHasOne) {
  // By its dotted name, "zelmar" is the parent of "zelmar.sparse_emitter"; a handler there is
  // enough, it need not be on the root.
  logging::Logger::get("zelmar").add_handler(std::make_shared<logging::MemoryHandler>());
  ensure_module_log_handler();
  EXPECT_EQ(module_logger().handler_count(), 0u);
}

}  // namespace
}  // namespace zelmar::sparse_emitter
