// Helpers shared by the constraint build's files: comparison-side readers, comparison keys, index
// filters and the test for decision variables inside an expression.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "shared_types/eval_result.hpp"
#include "shared_types/numeric_rules.hpp"
#include "shared_types/value.hpp"
#include "sparse_emitter/types.hpp"

namespace zelmar::sparse_emitter {

class SciPyCSCCodeGenerator;

// The node with its "parenthesized_expression" wrappers removed (a wrapper without `expression`
// unwraps to None); any other value unchanged.
Value _local_unwrap_paren(const Value& expr_node);

// A boolean binop ("sem_type" "boolean") with op ">=", "<=", "==", ">" or "<"; the node is not
// unwrapped.
bool _local_is_simple_comparison(const Value& expr_node);

// The side as a plain number: nullopt when it depends on a column (any coefficient, even 0) or its
// value is no number (symbolic text, tuple, None). Evaluated under a copy of `env_local`.
std::optional<double> _ground_numeric_value(SciPyCSCCodeGenerator& gen, const Value& expr_node,
                                            const Value& env_local);

// The constant part of an evaluation pair as a float: numbers by value, numeral texts read as
// Python's float() reads them; SemanticError for anything else.
double _coerce_numeric(const Value& v);

// (a, c) with lhs - rhs = a.x + c, from the evaluation pairs of the two sides; a constant that is
// no number is a SemanticError (as _coerce_numeric).
std::pair<CoefMap, double> difference_form(const EvalResult& lhs, const EvalResult& rhs);

// A big-M for a.x + c: at least |a.x + c| + 1 over the box the columns are confined to (bounds
// entries and recorded bounds); BIG_M_DEFAULT, or more, where that range is open.
double big_m_of_linear(const SciPyCSCCodeGenerator& gen, const CoefMap& expr_coef,
                       double expr_const);

// The interval a column is confined to (its bounds entry and the bounds recorded under its name)
// and that of a.x + c over that box; an open side is infinite.
std::pair<double, double> column_range(const SciPyCSCCodeGenerator& gen, const std::string& name);
std::pair<double, double> linear_range(const SciPyCSCCodeGenerator& gen, const CoefMap& a,
                                       double c);

// Big-M values for one-sided relaxations: M >= a.x + c (big_m_above) or M >= -(a.x + c)
// (big_m_below) at every point of the box, and at least 0. Where the box is open on that side no
// finite M is valid: BIG_M_DEFAULT, with a warning that names the constraint and the columns.
double big_m_above(const SciPyCSCCodeGenerator& gen, const CoefMap& a, double c);
double big_m_below(const SciPyCSCCodeGenerator& gen, const CoefMap& a, double c);
// Records the inequality rows from `from_row` on as relaxed by each of `flags` with the big-M
// sized last, when that big-M was BIG_M_DEFAULT on an open side.
void note_assumed_rows(SciPyCSCCodeGenerator& gen, std::size_t from_row,
                       std::initializer_list<std::string> flags);
// Records inequality row `row` of the running build, a row of a condition over the columns of
// `a` (and `more` others) besides the 0/1 `column` (coefficient `M`), that at `column` = 1 reads:
// its other terms at most `threshold`. Only where M is so large beside the condition's `margin`
// (its step, on a lattice) that the row's rounding may swallow a step: the check after the solve
// then reads the row as the condition.
void note_tie_row(SciPyCSCCodeGenerator& gen, std::size_t row, const std::string& column, double M,
                  double threshold, double margin, const CoefMap& a, std::size_t more = 0);
// The warning: the columns of a.x whose bound is missing on the side named (above: the side
// that makes a.x large; below: small), and the constraint being lowered. Said once per build.
void warn_open_big_m(const SciPyCSCCodeGenerator& gen, const CoefMap& a, bool above, bool below);

// The margin m by which a comparison d = a.x + c over continuous values must miss its threshold
// to count as false (d <= 0 is false from d >= m; d < 0 holds as d <= -m): 1e-4, or a millionth
// of S, the size sum |a_j x_j| its terms can have where d = 0 (size_at_threshold), where that is
// larger; 1e-4 where S is open. Not the range of d: a 0/1 column within HiGHS's integrality
// tolerance (1e-6) moves a big-M row over that range by up to 1e-6 times it, and the check after
// the solve rounds the column and mends such a point. What the margin must stay clear of is the
// tolerance with which the solvers, and that check, hold a row near the threshold: 1e-7 of the
// size of its terms there (1e-6 in Gurobi, whose rows for a truth column keep such a slip below
// a quarter of the margin), so that the point on the threshold is never taken for the other side.
using rules::STRICT_MARGIN;
using rules::STRICT_MARGIN_PER_SIZE;
// The most sum |a_j x_j| can be over the columns' bounds where a.x + c = 0: |c| for one term,
// else the least of the largest sizes of the terms, 2 * (the most they can fall below 0) - c and
// 2 * (the most they can rise above 0) + c; infinite where that is open.
double size_at_threshold(const SciPyCSCCodeGenerator& gen, const CoefMap& a, double c);
double continuous_margin(const SciPyCSCCodeGenerator& gen, const CoefMap& a, double c);

// The least q <= 10^4 with v * q whole (within rounding noise), or 0 when there is none: the
// denominator of a coefficient such as 0.25 or 1/3 written in the model.
std::int64_t denominator_of(double v);
// The number of decimal places of v (the least k <= 9 with v * 10^k whole, up to the rounding of
// the product), or -1. A coefficient written as a decimal in the model or its data is read back
// here exactly.
int decimal_places(double v);

// Whether comparisons read the continuous columns that top-level equalities pin to whole values
// (implied_integers.cpp) as integer columns: inside a condition they do, so that such a column
// gets the lattice's margin 1; a top-level strict row over one is refused like any strict row
// over a continuous column, as the Gurobi back end refuses it.
// Substituted: the caller has restated each lattice column z of the expression as its whole
// count (z - offset) / step, so those columns count as integer too.
enum class ImpliedIntegers { Count, Ignore, Substituted };

// Whether the column at position `p` is continuous but integer-valued at every feasible point.
bool implied_integer_column(const SciPyCSCCodeGenerator& gen, std::size_t p);
// The lattice offset + step * k that top-level equalities pin the continuous column at `p` to,
// where that lattice is not whole (implied_integer_column covers those); null elsewhere.
const ImpliedLattice* implied_lattice_column(const SciPyCSCCodeGenerator& gen, std::size_t p);

// One plain linear constraint as a.x + c op 0, op "<=" or "==" (">=" rows are negated).
struct LinearRow {
  std::vector<std::pair<std::string, double>> terms;
  double c = 0.0;
  bool equality = false;
};

// Marks the continuous columns that the top-level equalities among `rows` pin to whole values or
// to another lattice, for implied_integer_column and implied_lattice_column (implied_integers.cpp).
void mark_implied_integers(SciPyCSCCodeGenerator& gen, const std::vector<LinearRow>& rows);

// A comparison `a.x + c op 0` restated for rows as `a'.x + c' op' 0`: op' "<=", ">=" or "==" (a
// strict one becomes non-strict), and the margin by which its negation must miss it. Where some D
// makes D * a.x whole at every integer point (coefficients with small denominators on integer
// columns), a' = D * a and c' is a whole threshold, so the margin is 1 (when c' is whole): strict
// comparisons are exact and the rows stay clear of the solver's tolerances (a' = a, the threshold
// on the lattice and the margin one step, where the scaled row would reach beyond
// MAX_LATTICE_RANGE). Otherwise a' = a and
// the margin is continuous_margin(a, c), a strict d < 0 reading d + m <= 0. `M` is the given big-M
// for |a.x + c|, restated for |a'.x + c'|.
struct NormalComparison {
  CoefMap a;
  std::string op;
  double c;
  double margin;
  double M;
  // Whether a'.x takes whole values only (strict comparisons are then exact).
  bool whole = false;
  // Whether a'.x, in the model's units, moves in steps of the margin (its lattice scaled to whole
  // numbers would reach beyond what the solver resolves): strict comparisons are exact too.
  bool steps = false;
  // An equality that a'.x, whole, never meets (its threshold is not whole): the comparison is
  // false at every point.
  bool unreachable = false;
};
NormalComparison normal_comparison(const SciPyCSCCodeGenerator& gen, const CoefMap& a, double c,
                                   const std::string& op, double M = 0.0,
                                   ImpliedIntegers implied = ImpliedIntegers::Count);

// Says once per constraint and margin in a build that the continuous comparison's terms are
// large where it meets its threshold, so its margin (beyond LARGE_MARGIN) is large too.
void warn_large_margin(const SciPyCSCCodeGenerator& gen, double margin);

// Records the inequality rows from `from_row` to `to_row` (not included) of the running build as
// tightened by the continuous margin of `n` (none where its rows are exact, on a lattice): the
// script tells an INFEASIBLE answer that rests on such margins.
void note_margin_rows(SciPyCSCCodeGenerator& gen, const NormalComparison& n, std::size_t from_row,
                      std::size_t to_row);

// A row a.x op r over integer columns with decimal (or small-denominator) coefficients, on the
// lattice of a.x: F * a.x takes whole values only, with whole coefficients `a` (F the common
// denominator of the coefficients, or 1 / |a| for one column, as in normal_comparison; none
// beyond 1e9), and `threshold` = F * r. Where the threshold is not whole the row is exactly
// F * a.x <= floor(threshold) (or >= ceil), and an equality never holds; where it is whole the
// scaled row is the row itself in exact numbers. Nothing where a column is continuous or no such
// F is known.
// `beyond`: the scaled row would reach beyond MAX_LATTICE_RANGE (as normal_comparison reads it),
// so an inequality is stated with its own coefficients against the threshold on the lattice, in
// the model's units (floor(threshold) / F for <=).
struct LatticeRow {
  CoefMap a;
  double threshold;
  double factor;  // F
  bool beyond = false;
};
std::optional<LatticeRow> scaled_lattice_row(const SciPyCSCCodeGenerator& gen, const CoefMap& a,
                                             double r);

// Records the bound that `coef * column + c op 0` (op "<=", ">=", "==") states for the column in
// the generator's recorded bounds, where the tightest bound of a column wins; an integer column's
// bound as the whole value it allows.
void record_bound(SciPyCSCCodeGenerator& gen, const std::string& column, double coef, double c,
                  const std::string& op);

// In a model whose lowering needs big-M rows: records, before any constraint is lowered, the
// bounds that constraints of one column against data state (bound_recording.cpp).
// `also` asks for them whatever the constraints hold (the objective holds conditions).
void record_bounds_before_lowering(SciPyCSCCodeGenerator& gen, const Value& constraints,
                                   bool also = false);

// The operand key of one comparison side under `env`.
Value _bound_key(SciPyCSCCodeGenerator& gen, const Value& part, const Value& env);

// A total order over key values (None < numbers < texts < tuples; numbers by value, texts by code
// points, tuples lexicographically): -1, 0 or 1.
int compare_key_values(const Value& a, const Value& b);

// Whether the identifier names a decision variable (a column, or a "dvar" / "dvar_indexed"
// declaration).
bool names_decision_variable(SciPyCSCCodeGenerator& gen, const Value& id);

// Whether `node` mentions a decision variable (a name or indexed name declared "dvar" or
// "dvar_indexed").
bool involves_decision_variables(SciPyCSCCodeGenerator& gen, const Value& node);

// Whether an index condition keeps the combination bound in `env`. A condition must be decidable
// while the model is generated: one that depends on decision variables, or whose value only the
// script could compute (text), is a SemanticError naming `what` ("sum", "forall"); errors of its
// evaluation reach the caller. A combination is never kept or dropped on a guess.
bool index_filter_passes(SciPyCSCCodeGenerator& gen, const Value& condition, const Value& env,
                         const std::string& what);

// The position of the column `name`; KeyError when there is none.
std::int64_t column_at(const SciPyCSCCodeGenerator& gen, const std::string& name);
// The same for a term of a row: a name that is no column is a SemanticError ("Variable '<name>'
// not indexed"), since a row that silently lost the term would state a different constraint.
std::int64_t indexed_column(const SciPyCSCCodeGenerator& gen, const std::string& name);

// A comparison operator of the constraint language.
bool is_comparison_op(const Value& op);

}  // namespace zelmar::sparse_emitter
