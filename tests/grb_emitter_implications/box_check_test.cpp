// The rows of every implication form, checked point by point: for every point of a small box,
// the script of a model holding one implication is run on the real gurobipy with each variable
// fixed at the point, and the rows must admit the point exactly when the implication holds there.
// What holds is written out by hand for each case (the implication read as "not A, or C"), never
// taken from the rows.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/compiler/opl_compiler.hpp"
#include "support/run_program.hpp"

namespace zelmar::grb_emitter::test {
namespace {

namespace fs = std::filesystem;
using Point = std::map<std::string, double>;

// One variable of the box with the values it is tried at. A model may declare variables that no
// axis lists, and these do not appear in the points: TrueAntecedent declares x and y but lists
// only y.
struct Axis {
  // It is also the key under which the case's `holds` looks the value up, so both spellings must
  // agree.
  std::string name;  // Gurobi's variable name (x, x[1])
  // The values need not be whole or evenly spaced. The continuous cases list the boundary itself
  // and points on either side, such as 2, 2.5 and 3. An empty list would empty the whole box.
  std::vector<double> values;
};

// Both ends are included: whole(-4, -1) gives -4, -3, -2, -1, and lo above hi gives nothing. Small
// whole numbers are exact as doubles, so the conditions may compare them with == and !=.
std::vector<double> whole(int lo, int hi) {
  std::vector<double> v;
  for (int k = lo; k <= hi; ++k) v.push_back(k);
  return v;
}

// One implication with its box and its truth written out separately. The test compares the two
// sides point by point, so `holds` must come from the meaning of the model text and not from the
// generated rows.
struct BoxCase {
  // Becomes part of the gtest name, so it must be unique in the suite and made of letters and
  // digits, without spaces.
  const char* label;
  std::string mod;
  std::vector<Axis> axes;
  // True also where the antecedent fails. For x >= 3 => y <= 5 the point x = 2, y = 7 holds, while
  // x = 3, y = 6 does not.
  std::function<bool(const Point&)> holds;
};

// Returns an empty string if the configured Python can import gurobipy, otherwise the reason to
// skip, which the test prints as it stands.
std::string gurobipy_missing() {
  // Being a static local, the reason is worked out on the first call only, so the cases run in one
  // process share a single start of Python.
  static const std::string reason = [] {
    const std::string python = ZELMAR_GRB_TEST_PYTHON;
    if (python.empty()) return std::string("no Python configured (ZELMAR_PYTHON)");
    // A failed import ends Python with a nonzero exit code, which is all that is looked at here.
    testing::ProgramRun run = testing::run_program({python, "-c", "import gurobipy"});
    return run.exit_code == 0 ? std::string() : "gurobipy is not installed in " + python;
  }();
  return reason;
}

// Builds the product of all axes, one axis at a time, with the last axis changing fastest. For x
// in 0..5 and y in 0..7 the list grows from 1 point to 6 and then to 48.
std::vector<Point> box_points(const std::vector<Axis>& axes) {
  // The single empty point is the seed that the first axis extends. Starting from an empty list,
  // the loops would have nothing to extend and the result would stay empty.
  std::vector<Point> points{Point{}};
  for (const Axis& axis : axes) {
    std::vector<Point> next;
    for (const Point& p : points)
      for (double v : axis.values) {
        // Each value needs its own copy, since p is extended once for every value of the axis.
        Point q = p;
        // Axis names must differ within a case: a repeated name would overwrite the earlier value
        // and not add a dimension.
        q[axis.name] = v;
        next.push_back(q);
      }
    points = std::move(next);
  }
  return points;
}

// gtest finds this through the namespace of BoxCase and prints the label for a parameter, where it
// would otherwise dump the bytes of the struct.
void PrintTo(const BoxCase& c, std::ostream* os) { *os << c.label; }

// Holds no state of its own; it only gives TEST_P access to the BoxCase.
class ImplicationBox : public ::testing::TestWithParam<BoxCase> {};

// Compiles the model once, runs the script for all points of the box in one Python process and
// compares each status with `holds`. The index k alone links a point to its status, so the order
// made by box_points must be kept from the JSON list to the final loop.
TEST_P(ImplicationBox, RowsAdmitExactlyThePointsWhereTheImplicationHolds) {
  if (!gurobipy_missing().empty()) GTEST_SKIP() << gurobipy_missing();
  const BoxCase& c = GetParam();
  platform::OPLCompiler compiler;
  const std::string code = compiler.compile_model(c.mod, std::nullopt, "gurobi").code;
  // The process id keeps test processes that run at the same time apart, and the counter does so
  // for the cases within one process, so no two of them share a directory.
  static std::atomic<int> serial{0};
  const fs::path dir =
      fs::temp_directory_path() /
      ("zelmar_impl_box_" + std::to_string(::getpid()) + "_" + std::to_string(serial++));
  fs::create_directories(dir);
  const std::vector<Point> points = box_points(c.axes);
  // Made an array explicitly because a default json value is null and would be written as null if
  // there were no points. The object for each point is made explicitly for the same reason.
  nlohmann::json listed = nlohmann::json::array();
  for (const Point& p : points) {
    nlohmann::json one = nlohmann::json::object();
    for (const auto& [name, value] : p) one[name] = value;
    listed.push_back(one);
  }
  // The stream is a temporary, destroyed at the end of the statement, so the file is flushed and
  // closed before Python opens it. The same goes for the points.
  std::ofstream(dir / "model.py") << code;
  std::ofstream(dir / "points.json") << listed.dump();
  testing::RunOptions options;
  // This limit covers every point of the box together, since they are all handled by one process.
  options.timeout_seconds = 240;
  testing::ProgramRun run =
      testing::run_program({ZELMAR_GRB_TEST_PYTHON, ZELMAR_GRB_BOX_DRIVER,
                            (dir / "model.py").string(), (dir / "points.json").string()},
                           options);
  // Removed before the first ASSERT, which would leave the function at once and so leave the
  // directory behind. The failure messages print the script from `code`, not from the file.
  fs::remove_all(dir);
  ASSERT_EQ(run.exit_code, 0) << run.err << "\n" << code;
  // gurobipy may print its licence banner first; the statuses are the line after "BOX ".
  const std::size_t mark = run.out.rfind("BOX ");
  // Without this check npos + 4 would wrap around to a small offset, and the parser would be given
  // unrelated output.
  ASSERT_NE(mark, std::string::npos) << run.out;
  // The 4 skips the mark "BOX " itself. Everything after it is parsed as one JSON value, so only
  // whitespace may follow the list.
  const nlohmann::json statuses = nlohmann::json::parse(run.out.substr(mark + 4));
  // Must be an ASSERT: the loop indexes statuses by the positions of points.
  ASSERT_EQ(statuses.size(), points.size());
  int wrong = 0;
  for (std::size_t k = 0; k < points.size(); ++k) {
    const bool holds = c.holds(points[k]);
    // The objective is the constant 0, so a point the rows admit is optimal as soon as it is
    // feasible, and one they reject is infeasible. The status thus answers the question directly,
    // and any other status counts as wrong.
    const std::string expected = holds ? "OPTIMAL" : "INFEASIBLE";
    if (statuses[k] == expected) continue;
    std::string at;
    // std::to_string writes six decimals, so a point reads " x=3.000000 y=6.000000".
    for (const auto& [name, value] : points[k]) at += " " + name + "=" + std::to_string(value);
    ADD_FAILURE() << c.label << " at" << at << ": " << statuses[k] << ", expected " << expected;
    // Stops after the sixth wrong point, as a wrong row often fails over a large part of the box.
    if (++wrong > 5) break;
  }
  // The script is the same for every point, so it is printed once after the failures and not with
  // each of them.
  if (wrong) ADD_FAILURE() << code;
}

// Wraps declarations and constraints into a whole model. The constant objective matters: with a
// real one the status could also depend on something other than whether the rows admit the point.
std::string model(const std::string& decls, const std::string& body) {
  return decls + "\nminimize 0;\nsubject to {\n" + body + "\n}\n";
}

// Forms the usual box of 6 * 8 = 48 points. The bounds leave room on both sides of thresholds such
// as x >= 3 and y <= 5, so both outcomes occur.
const std::string kXY = "dvar int x in 0..5;\ndvar int y in 0..7;";
// With all three axes listed this is 4 * 4 * 5 = 80 points; cases whose implication does not use z
// list only x and y, which is 16.
const std::string kXYZ = "dvar int x in 0..3;\ndvar int y in 0..3;\ndvar int z in 0..4;";
const std::string kBY = "dvar boolean b;\ndvar int y in 0..5;";
const std::string kXB = "dvar int x in 0..4;\ndvar boolean b;";

// Throws std::out_of_range for a name that is not an axis of the case, so a misspelt name fails
// the test and is not read as 0.
double at(const Point& p, const char* name) { return p.at(name); }

// Each condition is "not A, or C", with the negation often folded in, as in x != 3 for the
// antecedent x == 3. A new case needs an axis for every name its condition reads, and values on
// both sides of each threshold, or a row that is too loose or too tight goes unnoticed. The last
// argument turns the label into the test's name.
INSTANTIATE_TEST_SUITE_P(
    Forms, ImplicationBox,
    ::testing::Values(
        // Inequality antecedents: the boundary point belongs to the side the operator says.
        BoxCase{"GeAntecedent",
                model(kXY, "x >= 3 => y <= 5;"),
                {{"x", whole(0, 5)}, {"y", whole(0, 7)}},
                [](const Point& p) { return !(at(p, "x") >= 3) || at(p, "y") <= 5; }},
        BoxCase{"StrictAntecedent",
                model(kXY, "x > 3 => y <= 5;"),
                {{"x", whole(0, 5)}, {"y", whole(0, 7)}},
                [](const Point& p) { return !(at(p, "x") > 3) || at(p, "y") <= 5; }},
        BoxCase{"LessAntecedent",
                model(kXY, "x < 3 => y >= 4;"),
                {{"x", whole(0, 5)}, {"y", whole(0, 7)}},
                [](const Point& p) { return !(at(p, "x") < 3) || at(p, "y") >= 4; }},
        BoxCase{"LeAntecedentOverASum",
                model(kXYZ, "x + y <= 2 => z >= 3;"),
                {{"x", whole(0, 3)}, {"y", whole(0, 3)}, {"z", whole(0, 4)}},
                [](const Point& p) { return !(at(p, "x") + at(p, "y") <= 2) || at(p, "z") >= 3; }},
        // An equality antecedent forces the consequent where it holds (x = 3).
        BoxCase{"EqAntecedent",
                model(kXY, "x == 3 => y >= 5;"),
                {{"x", whole(0, 5)}, {"y", whole(0, 7)}},
                [](const Point& p) { return at(p, "x") != 3 || at(p, "y") >= 5; }},
        BoxCase{"EqAntecedentOutsideTheBox",
                model(kXY, "x == 9 => y >= 5;"),
                {{"x", whole(0, 5)}, {"y", whole(0, 7)}},
                [](const Point&) { return true; }},
        BoxCase{"NeAntecedent",
                model(kXY, "x != 3 => y <= 2;"),
                {{"x", whole(0, 5)}, {"y", whole(0, 7)}},
                [](const Point& p) { return at(p, "x") == 3 || at(p, "y") <= 2; }},
        // Consequents of every operator.
        BoxCase{"EqConsequent",
                model(kXY, "x <= 2 => y == 4;"),
                {{"x", whole(0, 5)}, {"y", whole(0, 7)}},
                [](const Point& p) { return !(at(p, "x") <= 2) || at(p, "y") == 4; }},
        BoxCase{"EqAntecedentAndConsequentOverExpressions",
                model(kXYZ, "x - y == 1 => z == 2;"),
                {{"x", whole(0, 3)}, {"y", whole(0, 3)}, {"z", whole(0, 4)}},
                [](const Point& p) { return at(p, "x") - at(p, "y") != 1 || at(p, "z") == 2; }},
        BoxCase{"StrictConsequent",
                model(kXY, "x < 3 => y > 4;"),
                {{"x", whole(0, 5)}, {"y", whole(0, 7)}},
                [](const Point& p) { return !(at(p, "x") < 3) || at(p, "y") > 4; }},
        BoxCase{"LessConsequent",
                model(kXY, "x >= 4 => y < 2;"),
                {{"x", whole(0, 5)}, {"y", whole(0, 7)}},
                [](const Point& p) { return !(at(p, "x") >= 4) || at(p, "y") < 2; }},
        BoxCase{"NeConsequent",
                model(kXY, "x >= 2 => y != 3;"),
                {{"x", whole(0, 5)}, {"y", whole(0, 7)}},
                [](const Point& p) { return !(at(p, "x") >= 2) || at(p, "y") != 3; }},
        // A binary antecedent: one indicator constraint (a strict consequent on its lattice).
        BoxCase{"BinaryAntecedent",
                model(kBY, "b => y <= 2;"),
                {{"b", whole(0, 1)}, {"y", whole(0, 5)}},
                [](const Point& p) { return at(p, "b") == 0 || at(p, "y") <= 2; }},
        BoxCase{"NegatedBinaryAntecedent",
                model(kBY, "!b => y >= 3;"),
                {{"b", whole(0, 1)}, {"y", whole(0, 5)}},
                [](const Point& p) { return at(p, "b") == 1 || at(p, "y") >= 3; }},
        BoxCase{"BinaryAntecedentStrictConsequent",
                model(kBY, "b => y > 2;"),
                {{"b", whole(0, 1)}, {"y", whole(0, 5)}},
                [](const Point& p) { return at(p, "b") == 0 || at(p, "y") > 2; }},
        BoxCase{"BinaryAntecedentEqConsequent",
                model(kBY, "b => y == 1;"),
                {{"b", whole(0, 1)}, {"y", whole(0, 5)}},
                [](const Point& p) { return at(p, "b") == 0 || at(p, "y") == 1; }},
        BoxCase{"BinaryOnBothSides",
                model("dvar boolean b;\ndvar boolean c;", "b => c;"),
                {{"b", whole(0, 1)}, {"c", whole(0, 1)}},
                [](const Point& p) { return at(p, "b") == 0 || at(p, "c") == 1; }},
        // A binary consequent: the contrapositive.
        BoxCase{"StrictAntecedentBinaryConsequent",
                model(kXB, "x > 2 => b;"),
                {{"x", whole(0, 4)}, {"b", whole(0, 1)}},
                [](const Point& p) { return !(at(p, "x") > 2) || at(p, "b") == 1; }},
        BoxCase{"GeAntecedentBinaryConsequent",
                model(kXB, "x >= 2 => b;"),
                {{"x", whole(0, 4)}, {"b", whole(0, 1)}},
                [](const Point& p) { return !(at(p, "x") >= 2) || at(p, "b") == 1; }},
        BoxCase{"NegatedBinaryConsequent",
                model(kXB, "x >= 2 => !b;"),
                {{"x", whole(0, 4)}, {"b", whole(0, 1)}},
                [](const Point& p) { return !(at(p, "x") >= 2) || at(p, "b") == 0; }},
        // Literal sides.
        BoxCase{"TrueAntecedent",
                model(kXY, "true => y <= 2;"),
                {{"y", whole(0, 7)}},
                [](const Point& p) { return at(p, "y") <= 2; }},
        BoxCase{"FalseAntecedent",
                model(kXY, "false => y <= 2;"),
                {{"y", whole(0, 7)}},
                [](const Point&) { return true; }},
        BoxCase{"FalseConsequent",
                model(kXY, "x >= 2 => false;"),
                {{"x", whole(0, 5)}},
                [](const Point& p) { return at(p, "x") < 2; }},
        BoxCase{"TrueConsequent",
                model(kXY, "x >= 2 => true;"),
                {{"x", whole(0, 5)}},
                [](const Point&) { return true; }},
        // Composite sides and negations.
        BoxCase{"ConjunctionAntecedent",
                model(kXYZ, "(x >= 2 && y >= 2) => z >= 3;"),
                {{"x", whole(0, 3)}, {"y", whole(0, 3)}, {"z", whole(0, 4)}},
                [](const Point& p) {
                  // Both parts must hold before z is bound: x = 2, y = 2, z = 2 is rejected, while
                  // x = 1, y = 2, z = 0 is admitted.
                  return !(at(p, "x") >= 2 && at(p, "y") >= 2) || at(p, "z") >= 3;
                }},
        BoxCase{"DisjunctionAntecedent",
                model(kXYZ, "(x >= 3 || y <= 0) => z <= 1;"),
                {{"x", whole(0, 3)}, {"y", whole(0, 3)}, {"z", whole(0, 4)}},
                [](const Point& p) {
                  // Either part alone is enough to bind z: x = 3, y = 1, z = 2 is rejected through
                  // x, and x = 0, y = 0, z = 2 through y. With neither, as at x = 2, y = 1, even z
                  // = 4 is admitted.
                  return !(at(p, "x") >= 3 || at(p, "y") <= 0) || at(p, "z") <= 1;
                }},
        BoxCase{"NegatedAntecedent",
                model(kXYZ, "!(x >= 2) => y >= 3;"),
                {{"x", whole(0, 3)}, {"y", whole(0, 3)}},
                [](const Point& p) { return at(p, "x") >= 2 || at(p, "y") >= 3; }},
        BoxCase{"DisjunctionConsequent",
                model(kXYZ, "x >= 2 => (y <= 1 || z >= 3);"),
                {{"x", whole(0, 3)}, {"y", whole(0, 3)}, {"z", whole(0, 4)}},
                [](const Point& p) {
                  // Rejected only where x >= 2, y >= 2 and z <= 2 meet, which is 2 * 2 * 3 = 12 of
                  // the 80 points. At x = 2, y = 2 the step from z = 2 to z = 3 makes the point
                  // admissible.
                  return !(at(p, "x") >= 2) || at(p, "y") <= 1 || at(p, "z") >= 3;
                }},
        BoxCase{
            "ConjunctionConsequentWithABinary",
            model(kXYZ + "\ndvar boolean b;\ndvar boolean q;", "b => (x <= 1 && q);"),
            {{"b", whole(0, 1)}, {"x", whole(0, 3)}, {"q", whole(0, 1)}},
            [](const Point& p) { return at(p, "b") == 0 || (at(p, "x") <= 1 && at(p, "q") == 1); }},
        BoxCase{
            "ConjunctionComparedWithFalse",
            model(kXYZ, "((x >= 2 && y >= 2) == false) => z >= 2;"),
            {{"x", whole(0, 3)}, {"y", whole(0, 3)}, {"z", whole(0, 4)}},
            [](const Point& p) { return (at(p, "x") >= 2 && at(p, "y") >= 2) || at(p, "z") >= 2; }},
        BoxCase{"ComparisonComparedWithFalse",
                model(kXYZ, "((x >= 3) == false) => y >= 2;"),
                {{"x", whole(0, 3)}, {"y", whole(0, 3)}},
                [](const Point& p) { return at(p, "x") >= 3 || at(p, "y") >= 2; }},
        BoxCase{"ComparisonComparedWithTrue",
                model(kXYZ, "((x >= 3) == true) => y >= 2;"),
                {{"x", whole(0, 3)}, {"y", whole(0, 3)}},
                [](const Point& p) { return !(at(p, "x") >= 3) || at(p, "y") >= 2; }},
        BoxCase{"ConsequentComparedWithFalse",
                model(kXYZ, "x <= 1 => ((y <= 1) == false);"),
                {{"x", whole(0, 3)}, {"y", whole(0, 3)}},
                [](const Point& p) { return !(at(p, "x") <= 1) || at(p, "y") > 1; }},
        // An implication inside a negation, as a constraint: the negation must be false.
        BoxCase{"NegatedImplicationComparedWithTrue",
                model(kXYZ, "(!(x >= 2 => y <= 0)) != true;"),
                {{"x", whole(0, 3)}, {"y", whole(0, 3)}},
                [](const Point& p) { return !(at(p, "x") >= 2) || at(p, "y") <= 0; }},
        BoxCase{"ImplicationAndDisjunctionAsConstraints",
                model(kXYZ, "(x >= 1 => y >= 2) == true;\nx <= 1 || z >= 3;"),
                {{"x", whole(0, 3)}, {"y", whole(0, 3)}, {"z", whole(0, 4)}},
                [](const Point& p) {
                  // Both constraints apply at once, and each rejects points the other admits: x =
                  // 1, y = 1, z = 4 breaks only the first, x = 2, y = 2, z = 2 only the second.
                  return (!(at(p, "x") >= 1) || at(p, "y") >= 2) &&
                         (at(p, "x") <= 1 || at(p, "z") >= 3);
                }},
        // Negative boxes, fine coefficients over whole values, counts.
        BoxCase{"NegativeBounds",
                model("dvar int x in -3..3;\ndvar int y in -2..4;\ndvar int z in -4..-1;",
                      "-x - z >= 4 => y >= 3;"),
                {{"x", whole(-3, 3)}, {"y", whole(-2, 4)}, {"z", whole(-4, -1)}},
                [](const Point& p) { return !(-at(p, "x") - at(p, "z") >= 4) || at(p, "y") >= 3; }},
        // 0.31623 n >= 1 holds from n = 4 (3 gives 0.94869).
        BoxCase{"FineCoefficient",
                model("dvar int n in 0..6;\ndvar int y in 0..2;", "0.31623 * n >= 1 => y <= 0;"),
                {{"n", whole(0, 6)}, {"y", whole(0, 2)}},
                [](const Point& p) { return at(p, "n") < 4 || at(p, "y") <= 0; }},
        BoxCase{"CountAntecedent",
                model("dvar int x[1..3] in 0..1;\ndvar int y in 0..2;",
                      "sum(i in 1..3) (x[i] >= 1) >= 2 => y <= 1;"),
                {{"x[1]", whole(0, 1)},
                 {"x[2]", whole(0, 1)},
                 {"x[3]", whole(0, 1)},
                 {"y", whole(0, 2)}},
                [](const Point& p) {
                  // Adding the values equals counting the x[i] >= 1 only because each x[i] is 0 or
                  // 1. Two ones with y = 2 are rejected; a single one leaves y free.
                  return at(p, "x[1]") + at(p, "x[2]") + at(p, "x[3]") < 2 || at(p, "y") <= 1;
                }},
        // Inside loops: an antecedent over the loop index alone, and one over variables.
        BoxCase{"DataAntecedentInALoop",
                model("dvar int x[1..3] in 0..2;", "forall(i in 1..3) i >= 2 => x[i] <= 1;"),
                {{"x[1]", whole(0, 2)}, {"x[2]", whole(0, 2)}, {"x[3]", whole(0, 2)}},
                [](const Point& p) { return at(p, "x[2]") <= 1 && at(p, "x[3]") <= 1; }},
        BoxCase{"VariableAntecedentInALoop",
                model("dvar int x[1..2] in 0..2;\ndvar int y[1..2] in 0..2;",
                      "forall(i in 1..2) x[i] >= 1 => y[i] <= 0;"),
                {{"x[1]", whole(0, 2)},
                 {"x[2]", whole(0, 2)},
                 {"y[1]", whole(0, 2)},
                 {"y[2]", whole(0, 2)}},
                [](const Point& p) {
                  // Each index has its own implication. The point x[1] = 1, x[2] = 0, y[1] = 0,
                  // y[2] = 2 must be admitted, and would be rejected if x[1] also bound y[2].
                  return (at(p, "x[1]") < 1 || at(p, "y[1]") <= 0) &&
                         (at(p, "x[2]") < 1 || at(p, "y[2]") <= 0);
                }},
        // Continuous sides: the boundary points themselves, and points a grid step away.
        BoxCase{"ContinuousGeBoundary",
                model("dvar float x in 0..5;\ndvar float y in 0..3;", "x >= 2.5 => y <= 1;"),
                {{"x", {0, 2, 2.5, 3, 5}}, {"y", {0, 1, 1.5, 3}}},
                [](const Point& p) { return !(at(p, "x") >= 2.5) || at(p, "y") <= 1; }},
        BoxCase{"ContinuousStrictBoundary",
                model("dvar float z in 0..5;\ndvar float w in 0..3;", "z > 1.5 => w <= 1;"),
                {{"z", {0, 1.5, 1.6, 5}}, {"w", {0, 1, 1.5, 3}}},
                [](const Point& p) { return !(at(p, "z") > 1.5) || at(p, "w") <= 1; }},
        BoxCase{"ContinuousEqAntecedent",
                model("dvar float u in 0..2;\ndvar float v in 0..3;", "u == 0.5 => v <= 1;"),
                {{"u", {0, 0.4, 0.5, 0.6, 2}}, {"v", {0, 1, 1.5}}},
                [](const Point& p) { return at(p, "u") != 0.5 || at(p, "v") <= 1; }}),
    [](const ::testing::TestParamInfo<BoxCase>& info) { return info.param.label; });

}  // namespace
}  // namespace zelmar::grb_emitter::test
