// Every form of the Gurobi back end's truth columns checked point by point over small boxes on
// the real gurobipy: the rows admit a point exactly when the model's condition holds there, and
// no rejected point gets through with the 0/1 columns at Gurobi's integrality tolerance.
#include "box_check.hpp"

#include <cstdio>

namespace zelmar::grb_emitter::test {
namespace {

struct BoxCase {
  const char* what;
  std::string mod;
  std::string box;        // Gurobi variable name -> values tried
  std::string condition;  // Python over v: where the rows must admit the point
};

const std::string kIntX = "dvar int x in 0..5;\ndvar boolean b;\nmaximize 0;\nsubject to {\n";
const std::string kBoxXB = "{'x': range(0, 6), 'b': (0, 1)}";
const std::string kThree = "dvar int x[1..3] in 0..2;\nmaximize 0;\nsubject to {\n";
const std::string kBoxThree = "{'x[1]': range(0, 3), 'x[2]': range(0, 3), 'x[3]': range(0, 3)}";
const std::string kCount = "sum(v['x[%d]' % i] >= 1 for i in (1, 2, 3))";

const std::vector<BoxCase>& cases() {
  static const std::vector<BoxCase> table = {
      // Booleans tied to comparisons over an integer column, every operator.
      {"b == (x >= 3)", kIntX + "b == (x >= 3);\n}", kBoxXB, "v['b'] == (v['x'] >= 3)"},
      {"b == (x == 3), exact both ways", kIntX + "b == (x == 3);\n}", kBoxXB,
       "v['b'] == (v['x'] == 3)"},
      {"b == (x != 3)", kIntX + "b == (x != 3);\n}", kBoxXB, "v['b'] == (v['x'] != 3)"},
      {"b == (2 * x > 5): x >= 3", kIntX + "b == (2 * x > 5);\n}", kBoxXB,
       "v['b'] == (v['x'] >= 3)"},
      {"b == (x <= 2.5): x <= 2", kIntX + "b == (x <= 2.5);\n}", kBoxXB, "v['b'] == (v['x'] <= 2)"},
      {"b == (x < 2.5): x <= 2", kIntX + "b == (x < 2.5);\n}", kBoxXB, "v['b'] == (v['x'] <= 2)"},
      {"b == (x >= 2.5): x >= 3", kIntX + "b == (x >= 2.5);\n}", kBoxXB, "v['b'] == (v['x'] >= 3)"},
      {"b == (x == 2.5): never", kIntX + "b == (x == 2.5);\n}", kBoxXB, "v['b'] == 0"},
      {"b <= (x >= 2): b forces the comparison", kIntX + "b <= (x >= 2);\n}", kBoxXB,
       "v['b'] <= (v['x'] >= 2)"},
      // A five-decimal coefficient over an integer column: 0.31623 n >= 1 from n = 4 on.
      {"b == (0.31623 * n >= 1)",
       "dvar int n in 0..10;\ndvar boolean b;\nmaximize 0;\nsubject to {\nb == (0.31623 * n >= "
       "1);\n}",
       "{'n': range(0, 11), 'b': (0, 1)}", "v['b'] == (v['n'] >= 4)"},
      // A six-place coefficient over a wide integer box: 2e-06 n > 1e-05 from n = 6 on.
      {"b == (2e-06 * n > 1e-05)",
       "dvar int n in 0..1000000;\ndvar boolean b;\nmaximize 0;\nsubject to {\nb == (2e-06 * n > "
       "1e-05);\n}",
       "{'n': (0, 5, 6, 7, 1000000), 'b': (0, 1)}", "v['b'] == (v['n'] >= 6)"},
      // Five-place coefficients over two columns, decided in whole numbers.
      {"b == (0.31623 * n > 0.5 * m)",
       "dvar int n in 0..6;\ndvar int m in 0..4;\ndvar boolean b;\nmaximize 0;\nsubject to "
       "{\nb == (0.31623 * n > 0.5 * m);\n}",
       "{'n': range(0, 7), 'm': range(0, 5), 'b': (0, 1)}",
       "v['b'] == (31623 * v['n'] > 50000 * v['m'])"},
      // The extreme point of a boolean side: (y >= 0) always holds, (y <= 0) only at 0.
      {"b == (y >= 0) over a boolean y",
       "dvar boolean y;\ndvar boolean b;\nmaximize 0;\nsubject to {\nb == (y >= 0);\n}",
       "{'y': (0, 1), 'b': (0, 1)}", "v['b'] == 1"},
      {"b == (y <= 0) over a boolean y",
       "dvar boolean y;\ndvar boolean b;\nmaximize 0;\nsubject to {\nb == (y <= 0);\n}",
       "{'y': (0, 1), 'b': (0, 1)}", "v['b'] == (v['y'] == 0)"},
      // Counts, every operator against a fractional threshold, and == 0 terms.
      {"count of x[i] == 0 at most 1", kThree + "sum(i in 1..3) (x[i] == 0) <= 1;\n}", kBoxThree,
       "sum(v['x[%d]' % i] == 0 for i in (1, 2, 3)) <= 1"},
      {"count > 1.5", kThree + "sum(i in 1..3) (x[i] >= 1) > 1.5;\n}", kBoxThree, kCount + " >= 2"},
      {"count < 1.5", kThree + "sum(i in 1..3) (x[i] >= 1) < 1.5;\n}", kBoxThree, kCount + " <= 1"},
      {"count >= 1.5", kThree + "sum(i in 1..3) (x[i] >= 1) >= 1.5;\n}", kBoxThree,
       kCount + " >= 2"},
      {"count <= 1.5", kThree + "sum(i in 1..3) (x[i] >= 1) <= 1.5;\n}", kBoxThree,
       kCount + " <= 1"},
      {"count == 1.5", kThree + "sum(i in 1..3) (x[i] >= 1) == 1.5;\n}", kBoxThree, "False"},
      {"count == 2", kThree + "sum(i in 1..3) (x[i] >= 1) == 2;\n}", kBoxThree, kCount + " == 2"},
      // A filtered sum counts only the terms its filter keeps.
      {"filtered count", kThree + "sum(i in 1..3 : i >= 2) (x[i] >= 1) >= 2;\n}", kBoxThree,
       "v['x[2]'] >= 1 and v['x[3]'] >= 1"},
      // A boolean equated with a count reaching a bound.
      {"b == (count >= 2)",
       "dvar int x[1..3] in 0..2;\ndvar boolean b;\nmaximize 0;\nsubject to {\nb == (sum(i in "
       "1..3) (x[i] >= 1) >= 2);\n}",
       "{'x[1]': range(0, 3), 'x[2]': range(0, 3), 'x[3]': range(0, 3), 'b': (0, 1)}",
       "v['b'] == (" + kCount + " >= 2)"},
      // Weighted conditions inside arithmetic.
      {"2 * (x >= 2) + (y <= 1) >= 2",
       "dvar int x in 0..3;\ndvar int y in 0..3;\nmaximize 0;\nsubject to {\n2 * (x >= 2) + (y "
       "<= 1) >= 2;\n}",
       "{'x': range(0, 4), 'y': range(0, 4)}", "2 * (v['x'] >= 2) + (v['y'] <= 1) >= 2"},
      // != over integer sides separates by 1; against 2.5 it admits every integer point.
      {"x != y", "dvar int x in 0..3;\ndvar int y in 0..3;\nmaximize 0;\nsubject to {\nx != y;\n}",
       "{'x': range(0, 4), 'y': range(0, 4)}", "v['x'] != v['y']"},
      {"x != 2.5 over an integer x", "dvar int x in 0..5;\nmaximize 0;\nsubject to {\nx != 2.5;\n}",
       "{'x': range(0, 6)}", "True"},
      {"2 * x != 3 * y",
       "dvar int x in 0..3;\ndvar int y in 0..3;\nmaximize 0;\nsubject to {\n2 * x != 3 * y;\n}",
       "{'x': range(0, 4), 'y': range(0, 4)}", "2 * v['x'] != 3 * v['y']"},
      // Continuous sides: the margin m = 1e-4 here; points strictly inside it fit neither side.
      {"b == (z <= 2) over a continuous z",
       "dvar float z in 0..4;\ndvar boolean b;\nmaximize 0;\nsubject to {\nb == (z <= 2);\n}",
       "{'z': (0, 1.5, 2, 2.00005, 2.0002, 4), 'b': (0, 1)}",
       "not (2 < v['z'] < 2.0001) and v['b'] == (v['z'] <= 2)"},
      {"b == (z < 2) over a continuous z",
       "dvar float z in 0..4;\ndvar boolean b;\nmaximize 0;\nsubject to {\nb == (z < 2);\n}",
       "{'z': (0, 1.9998, 1.99995, 2, 4), 'b': (0, 1)}",
       "not (1.9999 < v['z'] < 2) and v['b'] == (v['z'] < 2)"},
      {"z != 1 over a continuous z", "dvar float z in 0..4;\nmaximize 0;\nsubject to {\nz != 1;\n}",
       "{'z': (0, 0.9998, 0.99995, 1, 1.00005, 1.0002, 4)}", "abs(v['z'] - 1) >= 1e-4"},
      // Columns without a finite bound on the side a row needs, and wide boxes: indicator
      // constraints, no guessed M.
      {"b == (n >= 3) over a free integer n",
       "dvar int n;\ndvar boolean b;\nmaximize 0;\nsubject to {\nb == (n >= 3);\n}",
       "{'n': (-1000000, -1, 0, 2, 3, 4, 10000000), 'b': (0, 1)}", "v['b'] == (v['n'] >= 3)"},
      {"b == (k <= 5) over 0..1000000",
       "dvar int k in 0..1000000;\ndvar boolean b;\nmaximize 0;\nsubject to {\nb == (k <= "
       "5);\n}",
       "{'k': (0, 5, 6, 999999, 1000000), 'b': (0, 1)}", "v['b'] == (v['k'] <= 5)"},
      {"b == (w <= 5) over a continuous 0..1000",
       "dvar float w in 0..1000;\ndvar boolean b;\nmaximize 0;\nsubject to {\nb == (w <= 5);\n}",
       "{'w': (0, 5, 5.02, 1000), 'b': (0, 1)}", "v['b'] == (v['w'] <= 5)"},
      // A comparison inside a sum inside a forall: each term's column belongs to its own (i, j).
      {"counts per row of a forall",
       "dvar int y[1..2][1..2] in 0..1;\nmaximize 0;\nsubject to {\nforall(i in 1..2) sum(j in "
       "1..2) (y[i][j] >= 1) >= i;\n}",
       "{'y[1,1]': (0, 1), 'y[1,2]': (0, 1), 'y[2,1]': (0, 1), 'y[2,2]': (0, 1)}",
       "v['y[1,1]'] + v['y[1,2]'] >= 1 and v['y[2,1]'] + v['y[2,2]'] >= 2"},
  };
  return table;
}

TEST(LogicBoxCheck, EveryFormAdmitsExactlyThePointsWhereItHolds) {
  ZELMAR_REQUIRE_GUROBIPY();
  for (const BoxCase& c : cases()) {
    SCOPED_TRACE(c.what);
    const BoxResult r = box_check(c.mod, c.box, c.condition);
    EXPECT_GT(r.points, 1);
    EXPECT_EQ(r.wrong, 0) << r.detail;
    EXPECT_EQ(r.tolerance_leaks, 0) << r.detail;
  }
}

// The script's helpers with one comparison's truth column z built over a column c, c fixed at a
// point where the comparison fails and z held within Gurobi's integrality tolerance (1e-5) of 1:
// whether gurobipy then admits the point. `force_big_m` takes the tolerance as 0 in the rule, so
// every row is a big-M row whatever its M.
struct LeakRun {
  bool admitted = false;
  int indicators = 0;
};
LeakRun leak_at_tolerance(const std::string& column, const std::string& op, double threshold,
                          double point, bool force_big_m) {
  platform::OPLCompiler compiler;
  // Any model with a truth column carries the helpers.
  std::string code =
      compiler
          .compile_model("dvar int q in 0..1;\nmaximize (q >= 1) + 0;\nsubject to {\n}",
                         std::nullopt, "gurobi")
          .code;
  // The prologue and the helpers the model's lines call, which stand before its declarations.
  code = code.substr(0, code.find("\n# Decision Variables and Parameters") + 1);
  code += "model = gp.Model('leak')\nmodel.Params.OutputFlag = 0\n";
  if (force_big_m) code += "_zmr_state(model).int_tol = 0.0\n";
  code += "c = model.addVar(" + column + ", name='c')\nmodel.update()\n";
  code += "z = _zmr_truth(model, c, '" + op + "', " + std::to_string(threshold) + ")\n";
  // The rows of the truth column are stated once the model's rows are in place, as a script
  // does before its solve.
  code += "_zmr_settle(model)\n";
  code += "model.update()\nc.LB = c.UB = " + std::to_string(point) + "\n";
  code += R"PY(if model.NumGenConstrs:
    z.LB = 1.0
else:
    z.VType = GRB.CONTINUOUS
    z.LB, z.UB = 1.0 - 1e-5, 1.0
model.optimize()
print('LEAK %d %d' % (model.Status == GRB.OPTIMAL, model.NumGenConstrs))
)PY";
  const std::filesystem::path file = std::filesystem::temp_directory_path() /
                                     ("zelmar_leak_" + std::to_string(::getpid()) + ".py");
  {
    std::ofstream out(file);
    out << code;
  }
  testing::ProgramRun run = testing::run_program({ZELMAR_GRB_TEST_PYTHON, file.string()});
  std::filesystem::remove(file);
  LeakRun r;
  const std::size_t at = run.out.find("LEAK ");
  if (at == std::string::npos) {
    ADD_FAILURE() << run.err << "\n" << code;
    return r;
  }
  int admitted = 0;
  std::sscanf(run.out.c_str() + at, "LEAK %d %d", &admitted, &r.indicators);
  r.admitted = admitted != 0;
  return r;
}

// How the rule between big-M rows and indicator constraints was chosen: with M = 999995 a point
// one past "k <= 5" passes once z sits 1e-5 below 1 (6 <= 5 + 999995 * 1e-5), and over a
// continuous 0..1000 (margin 0.01) a point 0.005 past "w <= 5" passes the same way (M = 995).
// The rule gives both indicator constraints, which admit neither; a narrow box keeps its big-M
// row (M = 3), which moves by 3e-5 only and admits nothing either.
TEST(LogicBoxCheck, WideBigMRowsLeakAtTheIntegralityToleranceSoIndicatorsAreUsed) {
  ZELMAR_REQUIRE_GUROBIPY();
  struct Case {
    const char* column;
    const char* op;
    double threshold, point;
    bool leaks_as_big_m;
    bool indicator_chosen;
  };
  const Case table[] = {
      {"vtype=GRB.INTEGER, lb=0, ub=1000000", "<=", 5, 6, true, true},
      {"vtype=GRB.CONTINUOUS, lb=0, ub=1000", "<=", 5, 5.005, true, true},
      {"vtype=GRB.INTEGER, lb=0, ub=5", ">=", 3, 2, false, false},
  };
  for (const Case& c : table) {
    SCOPED_TRACE(std::string(c.column) + " " + c.op);
    const LeakRun forced = leak_at_tolerance(c.column, c.op, c.threshold, c.point, true);
    EXPECT_EQ(forced.indicators, 0);
    EXPECT_EQ(forced.admitted, c.leaks_as_big_m);
    const LeakRun chosen = leak_at_tolerance(c.column, c.op, c.threshold, c.point, false);
    EXPECT_EQ(chosen.indicators > 0, c.indicator_chosen);
    EXPECT_FALSE(chosen.admitted);
  }
}

}  // namespace
}  // namespace zelmar::grb_emitter::test
