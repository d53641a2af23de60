// The generator's state, the line emitter, the declaration pass and its handlers, the objective,
// row names, label expressions and the constraint dispatch, each called on its own.
#include <gtest/gtest.h>

#include <algorithm>

#include "grb_emitter/grb_emitter.hpp"
#include "shared_types/errors.hpp"

namespace zelmar::grb_emitter {
namespace {

// Takes a list of pairs rather than a C++ map because keys and values are both Value, so one
// literal can hold text, numbers, lists and further nodes. Tests nest calls to it to write an AST
// by hand, without running the parser.
Value node(std::initializer_list<std::pair<Value, Value>> items) { return Value::dict(items); }
Value num(Value v) { return node({{"type", "number"}, {"value", std::move(v)}}); }
// A Dict member as a Value, to compare with a literal.
Value as_value(const Dict& d) { return Value(std::make_shared<Dict>(d)); }

// The smallest model that generate_code can carry through: it holds the three sections the
// generator reads, with the objective fixed at minimising 0 and no constraints. Only the
// declarations vary, so a difference in output between two tests comes from them. With an empty
// list it is a model without columns.
Value ast_of(std::vector<Value> declarations) {
  return node({{"declarations", Value::list(std::move(declarations))},
               {"objective", node({{"type", "minimize"}, {"expression", num(0)}})},
               {"constraints", Value::list()}});
}

// The lines the declaration pass writes between its heading and its closing lines.
std::vector<std::string> declaration_lines(GurobiCodeGenerator& gen) {
  // Calls the pass directly, so the prologue and the other sections stay out of gurobi_code_lines,
  // and the heading is then the first line. The generator must be fresh: lines left from an
  // earlier call would come before the heading and fail the check on front().
  gen._generate_declarations(gen.ast.at("declarations"));
  const auto& lines = gen.gurobi_code_lines;
  // One heading and three closing lines make four, the least a completed pass writes. With exactly
  // four, the range returned below is empty: the declarations wrote nothing. The checks are EXPECT
  // because gtest's ASSERT macros return without a value and so cannot stand in a function that
  // returns a vector.
  EXPECT_GE(lines.size(), 4u);
  EXPECT_EQ(lines.front(), "# Decision Variables and Parameters");
  // model.update() has to come after the last declaration: Gurobi queues new variables, and they
  // only become part of the model for later queries once it is updated.
  EXPECT_EQ(std::vector<std::string>(lines.end() - 3, lines.end()),
            (std::vector<std::string>{"", "model.update()", ""}));
  return std::vector<std::string>(lines.begin() + 1, lines.end() - 3);
}

// Pins the precedence between data and model. A key the data holds is kept even when its value is
// None, so presence decides, not the value. Among inline declarations the first one fills the key
// and a later one finds it taken: N = 1 then N = 2 gives N = 1.
TEST(GurobiGenerator, DataMappingIsATopLevelCopyWithTheInlineParametersItLacks) {
  struct Case {
    const char* what;
    // None here stands for a generator built without data, which still ends up with a mapping:
    // empty, or holding just the inline values.
    Value data;
    std::vector<Value> declarations;
    Value expected;
  };
  auto inline_param = [](const char* n, Value v) {
    return node({{"type", "parameter_inline"}, {"name", n}, {"value", std::move(v)}});
  };
  const std::vector<Case> cases = {
      {"no data: the inline values in declaration order",
       Value(),
       {inline_param("a", 1), inline_param("b", "x")},
       node({{"a", 1}, {"b", "x"}})},
      {"the data's value stands", node({{"N", 5}}), {inline_param("N", 3)}, node({{"N", 5}})},
      {"a None in the data stands",
       node({{"N", Value()}}),
       {inline_param("N", 3)},
       node({{"N", Value()}})},
      {"the first of two declarations",
       Value(),
       {inline_param("N", 1), inline_param("N", 2)},
       node({{"N", 1}})},
      {"no value: None",
       Value(),
       {node({{"type", "parameter_inline"}, {"name", "p"}})},
       node({{"p", Value()}})},
      {"indexed inline parameters add nothing",
       Value(),
       {node({{"type", "parameter_inline_indexed"}, {"name", "q"}, {"value", Value::list({1})}})},
       Value::dict()},
  };
  for (const Case& c : cases) {
    // The generator gets a clone, so c.data stays as an independent reference. If the generator
    // added its inline parameters to the mapping it was handed, caller_data would differ from
    // c.data in the comparison further down.
    Value caller_data = c.data.is_none() ? Value() : c.data.clone();
    GurobiCodeGenerator gen(ast_of(c.declarations), caller_data);
    EXPECT_EQ(gen.data_dict, c.expected) << c.what;
    if (!caller_data.is_none()) {
      EXPECT_EQ(caller_data, c.data) << c.what << ": caller's data";
    }
    // The mapping is already complete after construction, before any section is generated. These
    // three checks hold the rest of the starting state: no line written, no indentation and no
    // active label, which the passes rely on when they are called on their own.
    EXPECT_TRUE(gen.gurobi_code_lines.empty());
    EXPECT_EQ(gen.indent_level, 0);
    EXPECT_FALSE(gen._active_label_name_expr.has_value());
  }
}

// Checks the frame of a script by long literal pieces instead of line by line, so an extra line
// inside one of the pieces fails as surely as a missing one.
TEST(GurobiScript, FixedPrologueAndEpilogueAroundTheSections) {
  GurobiCodeGenerator gen(ast_of({}));
  const std::string script = gen.generate_code();
  // Every pass has to undo the indentation it adds. A level left over would shift the next
  // top-level statement, which Python rejects or reads as part of the block above.
  EXPECT_EQ(gen.indent_level, 0);
  const std::string prologue =
      "import gurobipy as gp\nfrom gurobipy import GRB\n"
      "import itertools  # needed for multi-index forall\n"
      "import math  # for math.sqrt and friends\n"
      "try:\n    results_container\nexcept NameError:\n    results_container = {}\n\n"
      "def _safe_get(container, key, default=0):\n    try:\n        return container[key]\n"
      "    except Exception:\n        return default\n\n";
  // Compared from position 0, so nothing may come before the imports. The try block in the
  // prologue looks the name results_container up first: a container already bound where the script
  // runs is kept, and a new dictionary is made only on NameError.
  EXPECT_EQ(script.substr(0, prologue.size()), prologue);
  // The sections in order, the constraint section closed by its empty line right before the
  // optimisation. A model without columns calls no helper while it is built; after the solve the
  // helpers that read and check the answer and report it, under their heading, then their calls
  // and the result block.
  const std::string middle =
      "model = gp.Model('OPLModel')\n\n# Decision Variables and Parameters\n\nmodel.update()\n\n"
      "model.setObjective(0, GRB.MINIMIZE)\n\n# Constraints\n\nmodel.optimize()\n"
      "if model.status == GRB.INF_OR_UNBD:\n    model.setParam(GRB.Param.DualReductions, 0)\n"
      "    model.optimize()\n\n# zelmar's check of the answer: what the lines below call to "
      "solve\n";
  // Searched as one unbroken text, which fixes the order of the sections and the empty lines
  // between them. The second optimize() is for status INF_OR_UNBD: with DualReductions at 0,
  // Gurobi can tell an infeasible model from an unbounded one.
  const std::size_t at = script.find(middle);
  // An ASSERT, because the position is compared with others below, and npos, the largest size_t,
  // would make those comparisons meaningless.
  ASSERT_NE(at, std::string::npos) << script;
  const std::string call =
      "\n\n_zma_gap_without_constant(model)\n_zma_small_gap_closed(model)\n"
      "_zma_again = _zma_solve_again_if_bounded(model)\n"
      "_zmk_first, _zmk_left = _zmk_recheck(model)\n\nresults = {}\n";
  const std::size_t called = script.find(call);
  ASSERT_NE(called, std::string::npos) << script;
  // Python binds a function's name when its def statement runs, so the definition has to stand
  // above the call or the script ends in a NameError. It also has to come after the start of the
  // middle part, that is, not up in the prologue.
  const std::size_t defined = script.find("\ndef _zmk_recheck(model):\n");
  EXPECT_TRUE(at < defined && defined < called) << script;
  // Without declared variables the list of columns filled into the result block is the empty list,
  // not a leftover placeholder.
  EXPECT_NE(script.find("\n    _zm_names = _zm_model_names([])\n"), std::string::npos);
  EXPECT_EQ(script.find("def _zmr_"), std::string::npos) << script;
  const std::string last = "\nresults_container['gurobi_output'] = results";
  // Guards the subtraction in the next check: both sizes are unsigned, so a script shorter than
  // the last line would wrap round to a huge position and substr would throw. Comparing the tail
  // also fixes that the script ends without a newline.
  ASSERT_GE(script.size(), last.size());
  EXPECT_EQ(script.substr(script.size() - last.size()), last);
}

TEST(GurobiScript, MissingSectionsFailWhereTheyAreRead) {
  // A missing key fails when its section is reached: the objective line exists only when the
  // constraints are what is missing.
  for (const char* missing : {"declarations", "objective", "constraints"}) {
    // Wraps the loop's string in a member so that the checks below read c.missing, as in the
    // table-driven tests.
    struct {
      const char* missing;
    } c{missing};
    // Built anew in each round because the erase below changes it; a shared tree would lose one
    // more section every time round.
    Value ast = ast_of({});
    ast.as_dict().erase(Value(c.missing));
    GurobiCodeGenerator gen(ast);
    try {
      gen.generate_code();
      // ADD_FAILURE records the failure and goes on, so the remaining sections are still tried,
      // where FAIL would leave the test at once.
      ADD_FAILURE() << "no error without " << c.missing;
    } catch (const KeyError& e) {
      EXPECT_EQ(e.key(), Value(c.missing));
    }
    // Lines written before the exception stay in the generator, which shows how far it got.
    // Without declarations it stops before the objective, without an objective it stops at that
    // section itself, and without constraints the setObjective line is already there.
    const auto& lines = gen.gurobi_code_lines;
    const bool has_objective =
        std::find(lines.begin(), lines.end(), "model.setObjective(0, GRB.MINIMIZE)") != lines.end();
    EXPECT_EQ(has_objective, std::string(c.missing) == "constraints") << c.missing;
  }
}

// The prefix is four spaces times the level, put before the text as it stands. Level 2 with "x"
// gives eight spaces and x; level 1 with "  y" gives six spaces, since the text's own two are
// kept; level 1 with empty text gives a line of four spaces, not an empty one.
TEST(GurobiGenerator, LineEmitterIndentsFourSpacesALevel) {
  GurobiCodeGenerator gen(ast_of({}));
  const std::vector<std::pair<int, std::string>> lines = {{0, "x"}, {2, "x"}, {1, ""}, {1, "  y"}};
  for (const auto& [level, text] : lines) {
    // The level is plain state that the next call reads, so setting it back to a lower value is
    // all it takes to close a block.
    gen.indent_level = level;
    gen._add_code_line(text);
  }
  EXPECT_EQ(gen.gurobi_code_lines, (std::vector<std::string>{"x", "        x", "    ", "      y"}));
}

// Runs each variable type through both forms: one addVar for a scalar, and the script's helper for
// a variable over a set. Gurobi's own lower bound is 0, so the free types have to state
// lb=-GRB.INFINITY or they would lose their negative values.
TEST(GurobiDeclarations, ScalarAndSingleSetVariablesOfEveryKind) {
  struct Case {
    const char* var_type;
    const char* scalar;
    const char* over_set;
  };
  // Type names are matched exactly. "Boolean" with a capital is not "boolean": the scalar form
  // then passes only the name, and the form over a set takes continuous with a free lower bound.
  // "integer" also leaves the scalar with the name alone, while over a set it is a free integer.
  const std::vector<Case> cases = {
      {"boolean", "x = model.addVar(vtype=GRB.BINARY, name='x')",
       "x = _zm_add_vars(model, 'x', S, vtype=GRB.BINARY)"},
      {"int+", "x = model.addVar(vtype=GRB.INTEGER, name='x', lb=0)",
       "x = _zm_add_vars(model, 'x', S, vtype=GRB.INTEGER, lb=0)"},
      {"int", "x = model.addVar(vtype=GRB.INTEGER, name='x', lb=-GRB.INFINITY)",
       "x = _zm_add_vars(model, 'x', S, vtype=GRB.INTEGER, lb=-GRB.INFINITY)"},
      {"float+", "x = model.addVar(vtype=GRB.CONTINUOUS, name='x', lb=0)",
       "x = _zm_add_vars(model, 'x', S, vtype=GRB.CONTINUOUS, lb=0)"},
      {"float", "x = model.addVar(vtype=GRB.CONTINUOUS, name='x', lb=-GRB.INFINITY)",
       "x = _zm_add_vars(model, 'x', S, vtype=GRB.CONTINUOUS, lb=-GRB.INFINITY)"},
      {"Boolean", "x = model.addVar(name='x')",
       "x = _zm_add_vars(model, 'x', S, vtype=GRB.CONTINUOUS, lb=-GRB.INFINITY)"},
      {"integer", "x = model.addVar(name='x')",
       "x = _zm_add_vars(model, 'x', S, vtype=GRB.INTEGER, lb=-GRB.INFINITY)"},
  };
  for (const Case& c : cases) {
    GurobiCodeGenerator scalar(
        ast_of({node({{"type", "dvar"}, {"name", "x"}, {"var_type", c.var_type}})}));
    EXPECT_EQ(declaration_lines(scalar), std::vector<std::string>{c.scalar}) << c.var_type;
    // The map leads from the model's name to the script's name and is filled by the declaration
    // pass. Here both are x; the test on clashing names below covers the case where they differ.
    EXPECT_EQ(as_value(scalar.gurobi_var_map), node({{"x", "x"}}));
    GurobiCodeGenerator indexed(ast_of({node(
        {{"type", "dvar_indexed"},
         {"name", "x"},
         {"var_type", c.var_type},
         {"dimensions", Value::list({node({{"type", "named_set_dimension"}, {"name", "S"}})})}})}));
    EXPECT_EQ(declaration_lines(indexed), std::vector<std::string>{c.over_set}) << c.var_type;
    EXPECT_EQ(as_value(indexed.gurobi_var_map), node({{"x", "x"}}));
  }
}

TEST(GurobiDeclarations, NamesThatClashWithTheScriptsOwnAreEscaped) {
  // A variable named model would rebind the script's model; its solver-side name stays.
  struct Case {
    const char* name;
    const char* line;
  };
  // The first five names are bound by the script itself, through an import, an assignment or a
  // def, and print is a Python builtin. Each gets the prefix _zm_ on the Python side only, so
  // _safe_get becomes _zm__safe_get with two underscores in a row. x clashes with nothing and
  // stays as it is.
  const std::vector<Case> cases = {
      {"model", "_zm_model = model.addVar(vtype=GRB.BINARY, name='model')"},
      {"GRB", "_zm_GRB = model.addVar(vtype=GRB.BINARY, name='GRB')"},
      {"results", "_zm_results = model.addVar(vtype=GRB.BINARY, name='results')"},
      {"_safe_get", "_zm__safe_get = model.addVar(vtype=GRB.BINARY, name='_safe_get')"},
      {"math", "_zm_math = model.addVar(vtype=GRB.BINARY, name='math')"},
      {"print", "_zm_print = model.addVar(vtype=GRB.BINARY, name='print')"},
      {"x", "x = model.addVar(vtype=GRB.BINARY, name='x')"},
  };
  for (const Case& c : cases) {
    GurobiCodeGenerator gen(
        ast_of({node({{"type", "dvar"}, {"name", c.name}, {"var_type", "boolean"}})}));
    EXPECT_EQ(declaration_lines(gen), std::vector<std::string>{c.line});
    // Expressions refer to the variable by the escaped name.
    EXPECT_EQ(gen.gurobi_var_map.find(Value(c.name))->as_str(),
              std::string(c.line).substr(0, std::string(c.line).find(' ')));
  }
}

// Mixes declarations that write a line with others that write none, in one pass, so a stray line
// from any of them shows up in the comparison.
TEST(GurobiDeclarations, PassOverAndRoutingRules) {
  GurobiCodeGenerator gen(ast_of({
      node({{"type", "dexpr"}, {"name", "d"}}),
      node({{"type", "dexpr_indexed"}, {"name", "d2"}}),
      node({{"type", "tuple_array"}, {"name", "t"}}),
      node({{"type", "tuple_array_external"}, {"name", "t2"}}),
      node({{"type", "set_of_tuples_external"}, {"name", "Arcs"}}),
      node({{"type", "tuple_type"}, {"name", "Arc"}, {"fields", Value::list({"f"})}}),
      node({{"type", "typed_set_external"}, {"name", "T"}}),
      node({{"type", "parameter_inline"}, {"name", "skipped"}, {"value", 1}}),
      node({{"type", "parameter_inline"}, {"name", "kept"}, {"value", true}}),
  }));
  // A parameter listed in dict_params gets no line from the pass, although it has an inline value.
  // Its neighbour "kept", of the same type, shows that the name makes the difference.
  gen.dict_params = {"skipped"};
  // An external typed set with neither data nor a value of its own becomes an empty list here
  // instead of an error, and the boolean is written as Python's True.
  EXPECT_EQ(declaration_lines(gen), (std::vector<std::string>{"T = []", "kept = True"}));
  // A tuple type leaves no text in the script; its field names are recorded under its name in
  // tuple_types, as generator state.
  EXPECT_EQ(as_value(gen.tuple_types), node({{"Arc", Value::list({"f"})}}));
}

// The unknown declaration stands between two known types. The one before it has been written, and
// the dvar after it, which has no name, is not reached: the error names foo.
TEST(GurobiDeclarations, UnknownTypeStopsThePass) {
  GurobiCodeGenerator gen(ast_of({node({{"type", "parameter_inline"}, {"name", "a"}, {"value", 1}}),
                                  node({{"type", "foo"}}), node({{"type", "dvar"}})}));
  try {
    // Called directly, since declaration_lines expects the three closing lines, and a pass that
    // stops midway does not write them.
    gen._generate_declarations(gen.ast.at("declarations"));
    FAIL() << "no error";
  } catch (const NotImplementedError& e) {
    EXPECT_STREQ(e.what(), "Declaration type 'foo' is not supported by the Gurobi code generator.");
  }
  EXPECT_EQ(gen.gurobi_code_lines,
            (std::vector<std::string>{"# Decision Variables and Parameters", "a = 1"}));
}

// The values go into the script as Python writes them: 2.0 keeps its decimal point, text holding a
// single quote is put in double quotes, and tuples stay tuples. A name that is a Python keyword is
// prefixed, as lambda = 1 would not parse.
TEST(GurobiDeclarations, ParametersSetsAndTypedSetsAsPythonLiterals) {
  struct Case {
    const char* what;
    Value decl;
    Value data;
    std::string line;
  };
  // Data beats the model's value, and a record with "elements" is unwrapped to its list. Indexed
  // inline values are paired with the set's elements in order, and the keys are tuples even for
  // one dimension: 'a', 'b', 'c' with 10, 20, 30 start with ('a',): 10. An element that is itself
  // a list becomes the key, so [1, "x"] gives (1, 'x'). When the set is found nowhere there is
  // nothing to pair with, and the plain list is written.
  const std::vector<Case> cases = {
      {"inline float", node({{"type", "parameter_inline"}, {"name", "p"}, {"value", 2.5}}), Value(),
       "p = 2.5"},
      {"inline text with true in it",
       node({{"type", "parameter_inline"}, {"name", "s"}, {"value", "a true b"}}), Value(),
       "s = 'a true b'"},
      {"inline text holding a quote",
       node({{"type", "parameter_inline"}, {"name", "s"}, {"value", "cap's"}}), Value(),
       "s = \"cap's\""},
      {"inline nested list",
       node({{"type", "parameter_inline"},
             {"name", "m"},
             {"value", Value::list({Value::list({1, 2}), Value::list({3, 4})})}}),
       Value(), "m = [[1, 2], [3, 4]]"},
      {"inline booleans and None",
       node({{"type", "parameter_inline"},
             {"name", "b"},
             {"value", Value::list({true, false, Value()})}}),
       Value(), "b = [True, False, None]"},
      {"inline keyword name",
       node({{"type", "parameter_inline"}, {"name", "lambda"}, {"value", 1}}), Value(),
       "_zm_lambda = 1"},
      {"external int", node({{"type", "parameter_external"}, {"name", "n"}}), node({{"n", 5}}),
       "n = 5"},
      {"external float", node({{"type", "parameter_external_explicit"}, {"name", "n"}}),
       node({{"n", 2.0}}), "n = 2.0"},
      {"external indexed None", node({{"type", "parameter_external_indexed"}, {"name", "n"}}),
       node({{"n", Value()}}), "n = None"},
      {"external explicit indexed mapping",
       node({{"type", "parameter_external_explicit_indexed"}, {"name", "w"}}),
       node({{"w", Value::dict({{Value::tuple({"a", 1}), 3}})}}), "w = {('a', 1): 3}"},
      {"set from data", node({{"type", "set_declaration"}, {"name", "S"}}),
       node({{"S", Value::list({"a", "b"})}}), "S = ['a', 'b']"},
      {"set from data, empty", node({{"type", "set_declaration"}, {"name", "S"}}),
       node({{"S", Value::list()}}), "S = []"},
      {"typed set: the data wins, as in the data section",
       node({{"type", "typed_set"}, {"name", "S"}, {"value", Value::list({3, 1})}}),
       node({{"S", Value::list({7})}}), "S = [7]"},
      {"typed set: a record of elements", node({{"type", "typed_set_external"}, {"name", "S"}}),
       node({{"S", node({{"elements", Value::list({2, 1})}})}}), "S = [2, 1]"},
      {"typed set: the model's when the data has none",
       node({{"type", "typed_set"}, {"name", "S"}, {"value", Value::list({3, 1})}}), Value(),
       "S = [3, 1]"},
      {"inline parameter the data also gives: the data's value",
       node({{"type", "parameter_inline"}, {"name", "p"}, {"value", 3}}), node({{"p", 7}}),
       "p = 7"},
      {"typed set: empty model value gives way",
       node({{"type", "typed_set"}, {"name", "S"}, {"value", Value::list()}}),
       node({{"S", Value::list({"x"})}}), "S = ['x']"},
      {"typed set of pairs, duplicates kept",
       node({{"type", "typed_set"},
             {"name", "S"},
             {"value", Value::list({Value::tuple({1, "a"}), Value::tuple({1, "a"})})}}),
       Value(), "S = [(1, 'a'), (1, 'a')]"},
      {"typed set of floats",
       node({{"type", "typed_set"}, {"name", "S"}, {"value", Value::list({1.0, 2.5})}}), Value(),
       "S = [1.0, 2.5]"},
      {"indexed inline over a set of labels",
       node({{"type", "parameter_inline_indexed"},
             {"name", "p"},
             {"dimensions", Value::list({node({{"type", "named_set_dimension"}, {"name", "S"}})})},
             {"value", Value::list({10, 20, 30})}}),
       node({{"S", Value::list({"a", "b", "c"})}}), "p = {('a',): 10, ('b',): 20, ('c',): 30}"},
      {"indexed inline over a tuple set",
       node({{"type", "parameter_inline_indexed"},
             {"name", "p"},
             {"dimensions", Value::list({node({{"type", "named_set_dimension"}, {"name", "S"}})})},
             {"value", Value::list({5.0, 6.5})}}),
       node({{"S", Value::list({Value::list({1, "x"}), Value::list({2, "y"})})}}),
       "p = {(1, 'x'): 5.0, (2, 'y'): 6.5}"},
      {"indexed inline over a set found nowhere",
       node({{"type", "parameter_inline_indexed"},
             {"name", "p"},
             {"dimensions", Value::list({node({{"type", "named_set_dimension"}, {"name", "S"}})})},
             {"value", Value::list({10, 20, 30})}}),
       Value(), "p = [10, 20, 30]"},
  };
  for (const Case& c : cases) {
    GurobiCodeGenerator gen(ast_of({c.decl}), c.data);
    // Compares the whole vector, so each of these declarations must give exactly one line, not
    // merely contain the expected one.
    EXPECT_EQ(declaration_lines(gen), std::vector<std::string>{c.line}) << c.what;
  }
}

// These declarations cannot be written from the model alone or do not fit the data. A
// set_declaration that carries a value of its own, T = [1], still counts as missing, because only
// the data may supply it.
TEST(GurobiDeclarations, DeclarationsTheDataMustSupplyReportWhatIsMissing) {
  struct Case {
    Value decl;
    std::string message;
    // The line the error carries, not the one in the declaration: empty when the declaration has
    // no lineno, and also for the external range.
    std::optional<int> lineno;
  };
  const std::vector<Case> cases = {
      {node({{"type", "parameter_external"}, {"name", "cost"}, {"lineno", 7}}),
       "Parameter 'cost' declared in .mod but not found in .dat file. Add '= ...;' to explicitly "
       "declare it as external if intended.",
       7},
      {node({{"type", "parameter_external_indexed"}, {"name", "cost"}}),
       "Parameter 'cost' declared in .mod but not found in .dat file. Add '= ...;' to explicitly "
       "declare it as external if intended.",
       std::nullopt},
      {node({{"type", "parameter_external_explicit_indexed"}, {"name", "d"}, {"lineno", 3}}),
       "Parameter 'd' declared with '= ...' in .mod but not found in .dat file.", 3},
      {node({{"type", "set_declaration"},
             {"name", "T"},
             {"value", Value::list({1})},
             {"lineno", 2}}),
       "Set 'T' declared in .mod but not found in .dat file.", 2},
      {node({{"type", "range_declaration_external"}, {"name", "Items"}, {"lineno", 4}}),
       "Range 'Items' declared as external. Ranges must be defined in the model with explicit "
       "bounds (e.g., range Items = 1..N;)",
       std::nullopt},
      {node({{"type", "parameter_inline_indexed"},
             {"name", "p"},
             {"dimensions", Value::list({node({{"type", "named_set_dimension"}, {"name", "S"}})})},
             {"value", Value::list({1, 2})}}),
       "Parameter 'p' length 2 does not match index set 'S' length 3.", std::nullopt},
  };
  for (const Case& c : cases) {
    // All cases share one data set. S has three elements, so the inline list of two values fails
    // on its length, and Items is present in the data to show that an external range is refused
    // even then.
    GurobiCodeGenerator gen(ast_of({c.decl}), node({{"S", Value::list({1, 2, 3})},
                                                    {"Items", node({{"type", "range_data"}})}}));
    try {
      gen._generate_declarations(gen.ast.at("declarations"));
      ADD_FAILURE() << "no error for " << c.message;
    } catch (const SemanticError& e) {
      EXPECT_EQ(e.what(), c.message);
      EXPECT_EQ(e.lineno(), c.lineno) << c.message;
    }
    // The one line is the section's heading. Each handler has to find its error before it emits
    // anything, so no half-written declaration is left behind.
    EXPECT_EQ(gen.gurobi_code_lines.size(), 1u) << "nothing written for " << c.message;
  }
}

TEST(GurobiDeclarations, IndexedVariablesWithoutDimensionsAreRefused) {
  GurobiCodeGenerator gen(ast_of({node({{"type", "dvar_indexed"},
                                        {"name", "x"},
                                        {"var_type", "float"},
                                        {"dimensions", Value::list()}})}));
  EXPECT_THROW(gen._generate_declarations(gen.ast.at("declarations")), ValueError);
  // The name may not be registered before the dimensions are checked: an entry here would let
  // expressions refer to a variable that the script never creates.
  EXPECT_FALSE(gen.gurobi_var_map.contains(Value("x")));
}

// The result is Python source for the name, not the name itself. Without a label it is a quoted
// literal of base and suffix joined; with one, the base is dropped, and the suffix follows as a
// literal of its own after a plus sign, because the label's text may be known only when the script
// runs.
TEST(GurobiNames, RowNamesFromTheActiveLabelOrThePrefix) {
  struct Case {
    std::optional<std::string> label;
    std::string base;
    std::string suffix;
    std::string expected;
  };
  // A label with loop variables: an expression in parentheses, so that a suffix added after it
  // joins the finished name.
  const std::string T = "('Cap' + '[' + ','.join(str(v) for v in [i, j]) + ']')";
  // An empty label counts as none, so the base is used. The length cases sit on either side of the
  // limit: "c0_" and 252 letters make 255 characters and are written as they are, while 253
  // letters make 256 and go through the helper. The accented name is short, but it is not ASCII,
  // so it goes there too.
  const std::vector<Case> cases = {
      {std::nullopt, "c3", "", "'c3'"},
      {std::nullopt, "c0", "_card", "'c0_card'"},
      {std::nullopt, "", "", "''"},
      {std::string(""), "c1", "", "'c1'"},
      {std::nullopt, "c0", "_it's", "\"c0_it's\""},
      // A label is named by the script's helper (ASCII, within Gurobi's 255 characters, unique).
      {std::string("'cap'"), "c0", "", "_zm_solver_name(model, 'cap')"},
      {std::string("'cap'"), "c0", "_neq1", "_zm_solver_name(model, 'cap' + '_neq1')"},
      {std::string("'cap'"), "aux", "_reify_ge1_z",
       "_zm_solver_name(model, 'cap' + '_reify_ge1_z')"},
      {std::string("'cap'"), "c0", "_it's", "_zm_solver_name(model, 'cap' + \"_it's\")"},
      {T, "c0", "", "_zm_solver_name(model, " + T + ")"},
      {T, "c0", "_reif_card1", "_zm_solver_name(model, " + T + " + '_reif_card1')"},
      // So is a row's own name that gurobipy could not take as it is.
      {std::nullopt, "c0_" + std::string(253, 'i'), "",
       "_zm_solver_name(model, 'c0_" + std::string(253, 'i') + "')"},
      {std::nullopt, "c0_" + std::string(252, 'i'), "", "'c0_" + std::string(252, 'i') + "'"},
      {std::nullopt, "c0_caf\xc3\xa9", "", "_zm_solver_name(model, 'c0_caf\xc3\xa9')"},
  };
  for (const Case& c : cases) {
    GurobiCodeGenerator gen(ast_of({}));
    gen._active_label_name_expr = c.label;
    EXPECT_EQ(gen._format_name_expr(c.base, c.suffix), c.expected);
  }
  // The suffix may be left out, which has to give the same result as an empty one.
  GurobiCodeGenerator gen(ast_of({}));
  EXPECT_EQ(gen._format_name_expr("c9"), "'c9'");
}

// The expression builds the name on each pass of the script's loop: with i = 1 and j = 2 the first
// case gives Cap[1,2]. Missing, empty and None iterators all reduce it to the quoted name. A
// missing name becomes 'ct', but an empty name that is present stays empty.
TEST(GurobiNames, LabelExpressionsOfTemplates) {
  struct Case {
    Value label_template;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {node({{"name", "Cap"}, {"iterators", Value::list({"i", "j"})}}),
       "('Cap' + '[' + ','.join(str(v) for v in [_zm_i, j]) + ']')"},
      {node({{"name", "Cap"}, {"iterators", Value::list({"k"})}}),
       "('Cap' + '[' + ','.join(str(v) for v in [k]) + ']')"},
      {node({{"name", "Cap"}}), "'Cap'"},
      {node({{"name", "Cap"}, {"iterators", Value::list()}}), "'Cap'"},
      {node({{"name", "Cap"}, {"iterators", Value()}}), "'Cap'"},
      {Value::dict(), "'ct'"},
      {node({{"iterators", Value::list({"k"})}}),
       "('ct' + '[' + ','.join(str(v) for v in [k]) + ']')"},
      {node({{"name", ""}}), "''"},
      {node({{"name", "cap's"}}), "\"cap's\""},
      // A quoted label keeps its text; loop variables stand under their script names (i is one
      // of the SciPy script's names, model one of the Gurobi script's).
      {node({{"name", "a true 'b'"}, {"iterators", Value::list({"model"})}}),
       "(\"a true 'b'\" + '[' + ','.join(str(v) for v in [_zm_model]) + ']')"},
  };
  // One generator serves all the cases, so a label's expression must not depend on those computed
  // before it.
  GurobiCodeGenerator gen(ast_of({}));
  for (const Case& c : cases) EXPECT_EQ(gen._compute_label_expr(c.label_template), c.expected);
  try {
    // None is refused with a TypeError, unlike the empty dictionary in the table, which is a valid
    // template and gives 'ct'.
    gen._compute_label_expr(Value());
    FAIL() << "no error";
  } catch (const TypeError& e) {
    EXPECT_STREQ(e.what(),
                 "Argument 'label_template' has incorrect type (expected dict, got NoneType)");
  }
}

TEST(GurobiConstraints, SectionFrameAndDispatchErrors) {
  GurobiCodeGenerator empty(ast_of({}));
  // A section without constraints still writes its heading and the empty line that closes it.
  empty._generate_constraints(Value::list());
  EXPECT_EQ(empty.gurobi_code_lines, (std::vector<std::string>{"# Constraints", ""}));

  GurobiCodeGenerator gen(ast_of({}));
  // Sets the state that a labelled enclosing block would leave for its inner constraints. The
  // constraint dispatched next has its own label, inner, and then fails, which is the case where
  // the outer label could get lost.
  gen._active_label_name_expr = std::string("'outer'");
  try {
    gen._generate_single_constraint(node({{"type", "foo"}, {"label", "inner"}}), "c0",
                                    IteratorMap());
    FAIL() << "no error";
  } catch (const NotImplementedError& e) {
    EXPECT_STREQ(e.what(), "Constraint type 'foo' is not supported by the Gurobi code generator.");
  }
  // The outer label must be back even though the dispatch ended in an exception; otherwise later
  // rows in the same block would be named after the inner constraint.
  EXPECT_EQ(gen._active_label_name_expr, std::optional<std::string>("'outer'"));
  // A handler that fails (a comparison without its sides) leaves the label as it found it.
  GurobiCodeGenerator labelled(ast_of({}));
  EXPECT_THROW(labelled._generate_single_constraint(
                   node({{"type", "constraint"}, {"label", "cap"}}), "c0", IteratorMap()),
               KeyError);
  EXPECT_FALSE(labelled._active_label_name_expr.has_value());
  // A constraint without a type fails on the missing key, a different error from the
  // NotImplementedError for a type that is present but unknown.
  EXPECT_THROW(labelled._generate_single_constraint(Value::dict(), "c0", IteratorMap()), KeyError);
}

}  // namespace
}  // namespace zelmar::grb_emitter
