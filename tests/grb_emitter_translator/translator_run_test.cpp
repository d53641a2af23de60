// What the translator's texts read when a script runs: data over ranges that do not start at 1,
// keyed data in each of the shapes the guards accept, and a model solved on gurobipy.
#include <gtest/gtest.h>

#include <string>

#include "grb_emitter/grb_emitter.hpp"
#include "shared_types/pytext.hpp"
#include "support/run_program.hpp"

namespace zelmar::grb_emitter {
namespace {

Value lit(const std::string& text) { return py_literal_eval(text); }

// Standard output of `script` run by the project's Python; a failed run fails the test.
std::string run_python(const std::string& script) {
  testing::ProgramRun run = testing::run_program({ZELMAR_PYTHON, "-c", script});
  EXPECT_EQ(run.exit_code, 0) << script << "\n" << run.err;
  return run.out;
}

bool has_gurobipy() {
  return testing::run_program({ZELMAR_PYTHON, "-c", "import gurobipy"}).exit_code == 0;
}

const char* const kModel = R"({'declarations': [
  {'type': 'range_declaration_inline', 'name': 'R0', 'start': {'type': 'number', 'value': 0},
   'end': {'type': 'number', 'value': 3}},
  {'type': 'typed_set', 'name': 'S', 'value': ['north', 'south']},
  {'type': 'dvar_indexed', 'name': 'x', 'var_type': 'boolean', 'dimensions': [
     {'type': 'named_range_dimension', 'name': 'R0'}]},
  {'type': 'parameter_external_indexed', 'name': 'a', 'dimensions': [
     {'type': 'named_range_dimension', 'name': 'R0'}]},
  {'type': 'parameter_external_indexed', 'name': 'c', 'dimensions': [
     {'type': 'range_index', 'start': {'type': 'number', 'value': -2},
      'end': {'type': 'number', 'value': 4}}]},
  {'type': 'parameter_external_indexed', 'name': 'e', 'dimensions': [
     {'type': 'range_index', 'start': {'type': 'name', 'value': 'n0'},
      'end': {'type': 'number', 'value': 5}}]},
  {'type': 'tuple_type', 'name': 'Spec', 'fields': [{'name': 'key'}, {'name': 'size'}]},
  {'type': 'set_of_tuples', 'name': 'T', 'tuple_type': 'Spec'},
  {'type': 'parameter_external_indexed', 'name': 'obj', 'dimensions': [
     {'type': 'named_set_dimension', 'name': 'S'}, {'type': 'named_set_dimension', 'name': 'T'}]},
  {'type': 'parameter_external_indexed', 'name': 'kp', 'dimensions': [
     {'type': 'range_index', 'start': {'type': 'number', 'value': 0}, 'end': {'type': 'number', 'value': 1}},
     {'type': 'named_set_dimension', 'name': 'S'}]}
]})";

class TranslatorRunTest : public ::testing::Test {
 protected:
  TranslatorRunTest() : gen(lit(kModel)) {
    gen.gurobi_var_map.set(Value("x"), Value("x"));
    gen.dict_params.insert("kp");
    for (const char* it : {"i", "s"}) iters.set(Value(it), Value(it));
  }
  std::string read_of(const std::string& name, const std::string& indices) {
    return gen._expression_text(
        lit("{'type': 'indexed_name', 'name': '" + name + "', 'dimensions': [" + indices + "]}"),
        iters);
  }
  GurobiCodeGenerator gen;
  IteratorMap iters;
};

const char* const kI = "{'type': 'name_reference_index', 'name': 'i'}";
const char* const kS = "{'type': 'name_reference_index', 'name': 's'}";

// Each element of a list over lo..hi is read at its own index: a range from 0 reads its first
// element at 0 (never the last through a negative position), a range from -2 at -2.
TEST_F(TranslatorRunTest, ListDataOverRangesNotFromOne) {
  struct Case {
    const char* data_line;  // as the data section writes it
    const char* loop;
    std::string read;
    const char* expected;
  };
  const Case cases[] = {
      {"a = [10, 20, 30, 40]", "range(0, 4)", read_of("a", kI), "[10, 20, 30, 40]\n"},
      {"_zm_c = [1, 2, 3, 4, 5, 6, 7]", "range(-2, 5)", read_of("c", kI),
       "[1, 2, 3, 4, 5, 6, 7]\n"},
      {"n0 = 3\n_zm_e = [30, 40, 50]", "range(3, 6)", read_of("e", kI), "[30, 40, 50]\n"},
  };
  for (const Case& c : cases) {
    std::string script =
        std::string(c.data_line) + "\nprint([" + c.read + " for i in " + c.loop + "])\n";
    EXPECT_EQ(run_python(script), c.expected) << script;
  }
}

// One text serves the keyed shapes of two-dimensional data over 0..1 x S: a mapping keyed by
// tuples, a mapping of mappings, a mapping of rows and nested lists.
TEST_F(TranslatorRunTest, KeyedDataInEveryShape) {
  const std::string read = read_of("kp", std::string(kI) + ", " + kS);
  for (const char* data : {"{(0, 'north'): 1, (0, 'south'): 2, (1, 'north'): 3, (1, 'south'): 4}",
                           "{0: {'north': 1, 'south': 2}, 1: {'south': 4, 'north': 3}}",
                           "{0: [1, 2], 1: [3, 4]}", "[[1, 2], [3, 4]]"}) {
    std::string script = "S = ['north', 'south']\nS_index = {v:i for i,v in enumerate(S)}\nkp = " +
                         std::string(data) + "\nprint([" + read +
                         " for i in range(0, 2) for s in S])\n";
    EXPECT_EQ(run_python(script), "[1, 2, 3, 4]\n") << script;
  }
}

// Nested lists over a typed set and a set of tuples: the typed set through its position map, the
// set of tuples (which has none) by the element's place in its list.
TEST_F(TranslatorRunTest, ListDataOverASetOfTuples) {
  iters.set(Value("t"), Value("t"));
  const std::string read =
      read_of("obj", std::string(kS) + ", {'type': 'name_reference_index', 'name': 't'}");
  const std::string script =
      "S = ['north', 'south']\nS_index = {v:i for i,v in enumerate(S)}\n"
      "T = [('a', 0), ('c', 1), ('e', 2)]\n"
      "obj = [[-3, 2, 0], [7, 8, 9]]\n"
      "print([" +
      read + " for s in S for t in T])\n";
  EXPECT_EQ(run_python(script), "[-3, 2, 0, 7, 8, 9]\n") << script;
}

// A tuple-array record (a mapping by field name in the script) equals a tuple written in the
// model when its field values do, in declared order: 2.0 equals 2.
TEST_F(TranslatorRunTest, RecordsComparedWithTuples) {
  GurobiCodeGenerator g(
      lit("{'declarations': [{'type': 'tuple_array', 'name': 'specs', "
          "'index_set': 'S'}]}"));
  const std::string cond = g._expression_text(
      lit("{'type': 'binop', 'op': '==', 'left': {'type': 'indexed_name', 'name': 'specs', "
          "'dimensions': [" +
          std::string(kS) +
          "]}, 'right': {'type': 'tuple_literal', 'elements': [{'type': 'number', 'value': 2}, "
          "{'type': 'number', 'value': 5}]}}"),
      iters);
  const std::string script =
      "S = ['p', 'q', 'r']\n"
      "specs_data = [{'width': 2, 'height': 5}, {'width': 1, 'height': 1}, {'width': 2.0, "
      "'height': 5}]\n"
      "specs = {idx: rec for idx, rec in zip(S, specs_data)}\n"
      "print([s for s in S if " +
      cond + "])\n";
  EXPECT_EQ(run_python(script), "['p', 'r']\n") << script;
}

// maximize sum(i in 0..3) a[i] * x[i] subject to sum(i in 0..3) x[i] <= 2, x binary, with
// a = [8, 1, 2, 5]: the two largest weights, 8 at i = 0 and 5 at i = 3, give 13. Read one
// position off (a[i - 1]), x[0] would weigh 5 and x[1] 8: the same optimum at the wrong points.
TEST_F(TranslatorRunTest, ObjectiveOverDataFromZeroSolvesOnGurobipy) {
  if (!has_gurobipy()) GTEST_SKIP() << "gurobipy is not installed for " << ZELMAR_PYTHON;
  const std::string term = gen._expression_text(
      lit("{'type': 'binop', 'op': '*', 'left': {'type': 'indexed_name', 'name': 'a', "
          "'dimensions': [" +
          std::string(kI) + "]}, 'right': {'type': 'indexed_name', 'name': 'x', 'dimensions': [" +
          kI + "]}}"),
      iters);
  const std::string script =
      "import gurobipy as gp\nfrom gurobipy import GRB\n"
      "a = [8, 1, 2, 5]\n"
      "model = gp.Model('OPLModel')\nmodel.Params.OutputFlag = 0\n"
      "x = model.addVars(range(0, 4), vtype=GRB.BINARY, name='x')\n"
      "model.addConstr(gp.quicksum(x[i] for i in range(0, 4)) <= 2)\n"
      "model.setObjective(gp.quicksum(" +
      term +
      " for i in range(0, 4)), GRB.MAXIMIZE)\n"
      "model.optimize()\n"
      "print(round(model.ObjVal), [i for i in range(4) if x[i].X > 0.5])\n";
  // gurobipy prints its licence banner on standard output first.
  const std::string out = run_python(script);
  const std::size_t last = out.rfind('\n', out.size() >= 2 ? out.size() - 2 : 0);
  EXPECT_EQ(last == std::string::npos ? out : out.substr(last + 1), "13 [0, 3]\n") << script;
}

}  // namespace
}  // namespace zelmar::grb_emitter
