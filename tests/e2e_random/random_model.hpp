// A random model as the generator knows it: the OPL text of its declarations and data file, its
// constraints and objective as trees, and the meaning of every name (sets, parameter values,
// decision variables). `expand` turns it into concrete rows by evaluating the trees with our own
// small evaluator; the brute-force oracle works on those rows.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "model_tree.hpp"

namespace zelmar_random {

// A linear form: constant + sum of coefficient * column.
struct Lin {
  Rational c;
  std::map<int, Rational> coef;
  bool is_constant() const { return coef.empty(); }
};

struct ParamInfo {
  std::vector<std::vector<Val>> domains;   // empty for a scalar
  std::map<std::vector<Val>, Val> values;  // key {} for a scalar
};

struct VarInfo {
  std::string type;  // boolean, int, int+, float, float+
  std::vector<std::vector<Val>> domains;
  std::map<std::vector<Val>, int> columns;
};

struct DexprInfo {
  std::vector<std::string> index_vars;
  std::vector<std::vector<Val>> domains;
  P body;
};

// One scalar decision variable of the model with its exact domain.
struct Column {
  std::string solution_name;
  // The name the Gurobi back end's solution gives the column: the variable's name, then its key
  // in brackets, tuples flattened, parts joined by "," (x[a,1]); empty: the same as solution_name.
  std::string gurobi_name;
  bool integer = true;
  std::optional<Rational> lo, hi;       // declared bounds (with the type's own)
  std::int64_t box_lo = 0, box_hi = 0;  // integers enumerated / box of the continuous search
  bool used = false;                    // appears in a row or the objective
};

// The meaning of every declared name.
struct Context {
  std::map<std::string, std::vector<Val>> sets;
  std::map<std::string, ParamInfo> params;
  std::map<std::string, VarInfo> vars;
  std::map<std::string, DexprInfo> dexprs;
  std::map<std::string, std::size_t> fields;  // tuple field name -> position (unique per model)
  std::vector<Column> columns;
};

// Loop variables in scope.
struct Env {
  std::vector<std::pair<std::string, Val>> bound;
  const Val* find(const std::string& n) const {
    for (auto it = bound.rbegin(); it != bound.rend(); ++it)
      if (it->first == n) return &it->second;
    return nullptr;
  }
};

// A condition over integer columns, as a tree whose leaves are rows (each true or false at a
// point): and, or, not, implication, and "==" / "!=" between two conditions. A Count compares
// arithmetic over truth values with 0: coef . x + c + sum of weights[k] * (kids[k] holds), op 0
// (counts and weighted sums of conditions, and orderings of a 0/1 variable and a condition).
struct CondTree {
  enum Kind { Leaf, And, Or, Not, Imp, Eq, Ne, Count } kind = Leaf;
  std::map<int, Rational> coef;  // Leaf: coef . x + c op 0
  Rational c;
  std::string op;
  std::vector<CondTree> kids;
  std::vector<Rational> weights;  // Count: one per kid
  // Whether the condition holds at an integer point (one value per column).
  bool holds(const std::vector<std::int64_t>& x) const;
  // Leaf and Count: the value compared with 0 at the point.
  Rational value(const std::vector<std::int64_t>& x) const;
  // The same at a point whose continuous columns (pinned to lattices that are not whole) take
  // fractional values.
  bool holds(const std::vector<Rational>& x) const;
  Rational value(const std::vector<Rational>& x) const;
};

// Evaluation of the trees under a context (model_eval.cpp).
class Evaluator {
 public:
  explicit Evaluator(const Context& ctx) : ctx_(ctx) {}
  Val data(const P& e, Env& env) const;
  bool truth(const P& e, Env& env) const;
  Lin lin(const P& e, Env& env) const;
  // A condition over decision variables (a 0/1 variable stands for itself == 1).
  CondTree cond(const P& e, Env& env) const;
  // Adds factor times the arithmetic e over truth values to the Count t.
  void truth_terms(const P& e, Env& env, const Rational& factor, CondTree& t) const;
  // Calls f once per combination of the iterators that passes the filter.
  void for_each(const std::vector<Iter>& iters, const P& filter, Env& env,
                const std::function<void()>& f) const;

 private:
  void for_each_from(const std::vector<Iter>& iters, std::size_t k, const P& filter, Env& env,
                     const std::function<void()>& f) const;
  const Context& ctx_;
};

struct Stmt {
  enum Kind { Compare, Chain, Forall, Cond } kind = Compare;
  std::string label;
  P lhs, rhs;
  std::string op;  // Compare: lhs op rhs
  P lo, mid, hi;
  std::string op1, op2;  // Chain: lo op1 mid op2 hi
  std::vector<Iter> iters;
  P filter;
  std::vector<Stmt> body;
  // Cond: the condition, written as `cond;` or compared with a truth literal (`(cond) == true;`,
  // `(cond) != false;`, or, holding the negation, `(cond) == false;`, `(cond) != true;`).
  P cond;
  std::string cond_style;
  bool braces = false;
  bool essential = false;  // keeps a variable bounded; never dropped when shrinking
};

std::string print_stmt(const Stmt& s, int indent);

// A concrete row: coef . x + c  op  0, op one of <= >= == < >.
struct Row {
  std::map<int, Rational> coef;
  Rational c;
  std::string op;
};

struct Objective {
  bool maximize = false;
  P expr;
  // Conditions over integer columns counted in the objective: + weight * (condition).
  std::vector<std::pair<Rational, P>> conditions;
};

struct RandomModel {
  std::string comment;  // what the model exercises, first line of the .mod
  std::vector<std::string> mod_decls;
  std::vector<std::string> dat_lines;
  std::vector<Stmt> stmts;
  std::optional<Objective> objective;
  Context ctx;
  // A strict comparison without an exact linear form is present; refusing it is correct.
  bool strict_refusal_ok = false;
  // A continuous column that one row bounds on one side only while the objective pulls it to the
  // other: the model is unbounded when the rest of it is feasible, infeasible otherwise.
  std::optional<int> ray_column;
  // Wide boxes, columns with an open side or continuous columns in conditions: the pattern oracle
  // solves the model instead of point enumeration.
  bool beyond_enumeration = false;
  // The relative tolerance of the objective's agreement: tighter where values reach 10^6 and one
  // lattice step must still tell.
  double objective_tolerance = 1e-6;

  std::string mod_text() const;
  std::string dat_text() const;
};

// The model as rows and an objective over its columns.
struct Expanded {
  std::vector<Column> columns;
  std::vector<Row> rows;
  std::vector<CondTree> conds;  // every one must hold
  bool has_objective = false;
  bool maximize = false;
  Lin objective;
  // weight * (the condition holds), added to the objective at every point.
  std::vector<std::pair<Rational, CondTree>> objective_conditions;
};

Expanded expand(const RandomModel& m);

// The rows of one statement (at the top level of the constraints).
std::vector<Row> expand_rows(const Context& ctx, const Stmt& s);
// The conditions of one statement (at the top level of the constraints).
std::vector<CondTree> expand_conds(const Context& ctx, const Stmt& s);

}  // namespace zelmar_random
