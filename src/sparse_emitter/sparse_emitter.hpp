// The SciPy/HiGHS back end: lowers a model AST and its data mapping, while it generates, to one
// mixed-integer linear program in sparse form, and returns the text of a Python script that solves
// it with scipy.optimize.linprog(method='highs') and leaves the result mapping in
// results_container['scipy_output'].
//
// One SciPyCSCCodeGenerator serves one model: the compiler core constructs it from the AST and the
// data mapping and calls generate_code once. Every operation of the back end is a member of the
// generator and shares its public state; the expression evaluator is a helper object that the
// generator makes on first use; one constraint build runs on a ConstraintBuildState.
//
// Files, by what they handle:
//   generator.cpp            construction, module constants and logger
//   line_emitter.cpp         line buffer, indentation, semantic-error factories
//   script_driver.cpp        generate_code: header, sections, short cut, solver and result block
//   declarations.cpp         declaration look-up, flat key/value data, evaluator access
//   column_helpers.cpp       auxiliary columns, vector and row helpers, tuple-indexed names
//   script_text.*            Python literals and script names (see script_text.hpp for the scheme
//                            that keeps model names out of the script's own namespace)
//   sparse_rows.*            sparse rows and the row matrices kept after a build
//   evaluator_core.cpp       ExpressionEvaluator: eval, dispatch table, literals
//   evaluator_arith.cpp      ExpressionEvaluator: binop dispatch, arithmetic, comparisons
//   evaluator_logic.cpp      ExpressionEvaluator: not/and/or, conditionals, minl/maxl
//   evaluator_names.cpp      ExpressionEvaluator: names, indexed names, index expressions
//   evaluator_tuples.cpp     ExpressionEvaluator: tuple literals, field access, tuple types
//   evaluator_sum.cpp        ExpressionEvaluator: sums
//   eval_support.*           helpers shared by the evaluator and name resolution
//   names.cpp                name lookup chain, variable columns, parameters from declarations
//   name_params.cpp          parameters from the data mapping, index evaluation
//   index_arith.*            the restricted arithmetic of index texts
//   bounds.cpp               range bound evaluation
//   iteration.*              iterator unrolling and dependent iteration
//   python_text.cpp          Python text of expressions for comment lines
//   lookup_caches.*          indexes that keep look-ups linear on large models
//   data_section*.cpp        the script's data section (passes listed in data_section.hpp)
//   columns.cpp              the declaration walk, scalar variables, the variable section
//   variable_declarations.cpp  columns of indexed variables (columns_support.hpp: shared parts)
//   column_names.cpp         column names of indexed references, name formatting
//   index_normalisation.cpp  index-node tests and index value extraction
//   column_bounds.cpp        bounds of a variable name for big-M sizing
//   objective.cpp            objective vector and constant
//   constraints/             constraint build, accumulation, big-M and bounds, boolean columns,
//                            constraint forms and the dispatcher
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "program/lowered_program.hpp"
#include "shared_types/errors.hpp"
#include "shared_types/eval_result.hpp"
#include "shared_types/logger.hpp"
#include "shared_types/numeric_rules.hpp"
#include "shared_types/value.hpp"
#include "sparse_emitter/constraint_build_state.hpp"
#include "sparse_emitter/evaluator.hpp"
#include "sparse_emitter/script_text.hpp"
#include "sparse_emitter/size_limits.hpp"
#include "sparse_emitter/solver_block_text.hpp"
#include "sparse_emitter/sparse_rows.hpp"
#include "sparse_emitter/tuple_set_reader.hpp"
#include "sparse_emitter/types.hpp"

namespace zelmar::sparse_emitter {

using program::LoweredProgram;
using program::LoweredRows;

// Big-M used when no tighter value can be derived.
using rules::BIG_M_DEFAULT;
// Margin by which the false side of a reified or negated comparison must differ.
inline constexpr double BOOL_EPS = 0.000001;

// The module logger "zelmar.sparse_emitter", through which the whole back end reports. Its own
// level is left to the host.
logging::Logger& module_logger();
// Gives the module logger a stream handler on standard error (level DEBUG, format
// "[%(levelname)s] %(name)s: %(message)s") unless it or an ancestor has a handler already. Runs
// when the library is loaded.
void ensure_module_log_handler();

struct LookupCaches;

class SciPyCSCCodeGenerator {
 public:
  // `ast` must be a mapping, `data_dict` a mapping or None (TypeError otherwise). The caller's data
  // mapping is copied shallowly; inline parameters of the model are added to the copy.
  explicit SciPyCSCCodeGenerator(Value ast, Value data_dict = Value(),
                                 logging::Logger* logger = nullptr);
  SciPyCSCCodeGenerator(const SciPyCSCCodeGenerator&) = delete;
  SciPyCSCCodeGenerator& operator=(const SciPyCSCCodeGenerator&) = delete;
  ~SciPyCSCCodeGenerator();

  // ---- State set by the constructor ----

  // A logger kept for the caller; the back end's own diagnostics go to module_logger().
  logging::Logger* logger;
  // The model (the caller's tree, by reference; some nodes are rewritten in place).
  Value ast;
  // The working data mapping (a new dict); every data look-up of the back end reads it.
  Value data_dict;
  // The same mapping object as data_dict.
  Value data;
  // The lines of the script, indentation included, without line terminators.
  std::vector<std::string> scipy_code_lines;
  // Indentation depth of the next line (four spaces per level).
  int indent_level = 0;
  // Column names in column order.
  std::vector<std::string> var_names;
  // Column name to column position.
  VarIndices var_indices;
  // Bounds of each column.
  std::vector<BoundPair> bounds;
  // Objective coefficient of each column.
  std::vector<double> c;
  // Equality rows of the last constraint build (every row has one value per column; only the
  // non-vanishing ones are stored) and their right-hand sides.
  SparseRowMatrix A_eq;
  std::vector<double> b_eq;
  // Less-or-equal rows of the last constraint build and their right-hand sides.
  SparseRowMatrix A_ub;
  std::vector<double> b_ub;
  // Name of the result mapping in the script's solver block.
  std::string results_varname = "results";
  // Comparison key to the 0/1 column holding the comparison's truth. Emptied at the start of every
  // constraint build: a column's defining rows live in the build that made it.
  KeyedColumnCache _comparison_truth_cache;
  // Structural key of a boolean subtree to its 0/1 column; emptied like the comparison cache.
  KeyedColumnCache _bool_subtree_cache;
  // Bounds given to _add_variable.
  std::vector<Value> lower_bounds;
  std::vector<Value> upper_bounds;
  // Constant part of the objective.
  double obj_const_offset = 0.0;
  // How large the model may grow (size_limits.hpp); the caller may change it before generating.
  SizeLimits size_limits = default_size_limits();
  // Loop steps taken so far, and what is being expanded (for messages).
  std::uint64_t _expansion_steps = 0;
  std::string _expansion_context;
  // Inequality rows relaxed by a big-M that is BIG_M_DEFAULT on a side no bound covers, each with
  // a 0/1 column whose value relaxes it and the constraint it comes from: after the solve the
  // script tells an optimum on that assumed bound from a true one (assumed_bound_check.cpp).
  struct AssumedBigMRow {
    std::int64_t row;
    std::int64_t flag;
    std::string context;
  };
  std::vector<AssumedBigMRow> _assumed_big_m_rows;
  // Inequality rows that a continuous comparison's margin tightens, each with that margin and the
  // constraint it comes from: on an INFEASIBLE answer the script solves once more with the margins
  // taken off, to say whether the answer rests on them (margin_check.cpp).
  struct MarginRow {
    std::int64_t row;
    double margin;
    std::string context;
  };
  std::vector<MarginRow> _margin_rows;
  // Inequality rows of a condition whose big-M is so large beside the condition's steps that the
  // row, in floating point, may keep no digit for them (a threshold of 20000 + 5 * 2^-20 beside an
  // M of 1e10): each with its 0/1 column, the value of it at which the row states the condition,
  // and the condition's threshold then (the row's other terms at most that). The check after the
  // solve reads such a row as the condition itself (integrality_check.cpp).
  struct TieRow {
    std::int64_t row;
    std::int64_t column;
    int value;
    double threshold;
  };
  std::vector<TieRow> _tie_rows;
  // Whether some row may break at whole values of the integer columns where HiGHS's answer holds
  // it (rows_exact_at_whole_values): only then does the script check its mixed-integer optimum
  // there. Set by each constraint build.
  bool _rows_may_break_at_whole_values = true;
  // Whether the big-M sized last was BIG_M_DEFAULT on an open side.
  mutable bool _big_m_assumed = false;
  // Whether the objective holds conditions over decision variables, read by the constraint build.
  bool _objective_conditions = false;
  // By column position: 1 for a continuous column that top-level equalities pin to whole values
  // (implied_integers.cpp); comparisons inside conditions read it as integer. Its integrality in
  // the script stays 0. Set before each constraint build lowers its constraints.
  std::vector<char> _implied_integer;
  // By column position: for a continuous column that top-level equalities pin to a lattice
  // offset + step * k (k whole) of a step that is not whole or an offset that is not
  // (z == 0.5 * x + 3 over an integer x), that lattice; step 0 elsewhere. Comparisons inside
  // conditions state themselves on it (implied_integers.cpp). Set alongside _implied_integer.
  std::vector<ImpliedLattice> _implied_lattice;
  // For a runner that solves the program at once: with program_as_data set, generate_code leaves
  // the program of a script that solves one (a program with columns) in `lowered` and returns no
  // text for it. A program with a part that has no exact form as data (a bound that is no number
  // or None, a column name that is not strict UTF-8) is never kept: its script is written.
  bool program_as_data = false;
  std::optional<LoweredProgram> lowered;

  // ---- State that comes into being later (absent until then) ----

  // Fields of each tuple type (set by the data section, rebuilt by the column builder).
  std::optional<TupleTypes> tuple_types;
  // Integrality of each column: 1 integer, 0 continuous (set by the column builder).
  std::optional<std::vector<int>> integrality;
  // The generator's one evaluator, made by the first _eval_expr or _eval_index_expr.
  std::unique_ptr<ExpressionEvaluator> _expr_evaluator;
  // Whether the evaluator may answer a non-constant boolean with symbolic text (true while a
  // constraint build runs; absent reads as false).
  std::optional<bool> _allow_symbolic_bool;
  // Best known lower and upper bound of each variable name, kept from build to build.
  std::optional<CollectedBounds> _collected_lbs;
  std::optional<CollectedBounds> _collected_ubs;
  // Names of auxiliary columns in creation order (reset by every constraint build).
  std::optional<std::vector<std::string>> aux_created;
  // Number of implication flag columns made so far.
  std::optional<std::int64_t> _impl_counter;
  // The constraint build that is running, or null: the rows of _linearize_or and _expand_and go to
  // its lists, the only rows that reach the script.
  ConstraintBuildState* _active_build = nullptr;

  // Parameter and variable resolution, replaceable: _lookup_var_or_param calls whatever is
  // installed here at the moment of the call (ResolverOverride swaps it for a while).
  ParamResolver _resolve_param_value;
  // The resolution installed by the constructor.
  LookupResult _resolve_param_value_default(const std::string& name, const Value& indices,
                                            const Value& env, bool default_zero_if_missing);
  // Indexes that name resolution keeps over the data and the columns (lookup_caches.hpp).
  std::shared_ptr<LookupCaches> _lookup_caches;

  // ---- Line emitter and error factories (line_emitter.cpp) ----

  SemanticError _not_found_error(const Value& what, const Value& name) const;
  SemanticError _unsupported_type_error(const Value& context, const Value& typ) const;
  SemanticError _unsupported_operator_error(const Value& context, const Value& op) const;
  // Four spaces per indent_level.
  std::string _indent() const;
  // Appends _indent() + line as one script line. A line break or NUL inside `line` is written as
  // its escape (\n, \r, \x00), so one call never makes more than one physical line.
  void _add_code_line(std::string line);

  // ---- Script driver (script_driver.cpp) ----

  // The whole script: every buffered line joined with "\n".
  std::string generate_code();
  // The two endings of generate_code, after the sections have run (public so that each can be
  // driven on its own): the short-cut result block of a program without columns, decided from
  // b_eq and b_ub; and, for a program with columns, the completion of bounds and integrality, the
  // removal of stale column lines, the final column lines, the solver call and the result block.
  void _emit_short_cut();
  void _emit_solver_block();

  // ---- Declaration look-up, data helpers, evaluator access (declarations.cpp) ----

  // Parameter name -> its (last) parameter declaration, as a dict in first-seen order.
  Value _get_param_decl_map() const;
  // A flat [key, number, key, number, ...] list as a dict; None for anything else.
  Value _convert_flat_kv_to_dict(const Value& param_data) const;
  // Loop variables of `iterators` that run over a declared set of tuples.
  std::set<std::string> _get_tuple_set_names(const Value& iterators) const;
  EvalResult _eval_expr(const Value& expr, const Value& env = Value());
  EvalResult _eval_index_expr(const Value& dim_expr, const Value& env);
  // First declaration named `name` (of type `decl_type` unless None), or None.
  Value _find_decl(const Value& name, const Value& decl_type = Value()) const;
  // Every such declaration, in declaration order.
  std::vector<Value> _find_decls(const std::string& name,
                                 const std::optional<std::string>& decl_type = std::nullopt) const;

  // ---- Column, vector and row helpers (column_helpers.cpp) ----

  // A column outside the column tables: records the bounds in lower_bounds/upper_bounds only.
  std::pair<std::string, std::int64_t> _add_variable(const std::string& base_name,
                                                     const Value& lower = Value(0.0),
                                                     const Value& upper = Value(1.0));
  // A dense row over all columns from a coefficient map (names without a column are skipped).
  std::vector<double> _make_constraint_row(const CoefMap& coef_dict) const;
  // (env extended by the loop bindings, whether the term passes the index constraint).
  std::pair<Value, bool> _should_include_sum_term(const std::vector<std::string>& loop_vars,
                                                  const Value& idx_tuple,
                                                  const std::set<std::string>& tuple_set_names,
                                                  const Value& env, const Value& index_constraint,
                                                  const Value& expr,
                                                  const Value& eval_env = Value());
  // A new 0/1 column named base_name, or base_name_1, base_name_2, ... (the first free one),
  // listed among the auxiliary columns.
  std::string _ensure_aux_binary(const std::string& base_name);
  // The same column without the listing: an integer column with bounds [0, 1] and objective
  // coefficient 0. Returns its name.
  std::string add_zero_one_column(const std::string& base_name);
  // op "+" adds, "-" subtracts, anything else stores each coefficient at its column of `vector`.
  void _update_vector_from_coef_dict(const CoefMap& coef_dict, std::vector<double>& vector,
                                     const std::optional<std::string>& op = std::nullopt) const;
  // Column of a tuple-indexed name written in another text form; nullopt for a key that is no
  // literal; SemanticError "Variable '<vname>' not found in environment." otherwise.
  std::optional<std::int64_t> _resolve_tuple_index_varname(const std::string& vname) const;

  // ---- Expression evaluator support (evaluator_tuples.cpp) ----

  // Field `field` of `tuple_val` by the declared fields of `tuple_type`, or None.
  Value _resolve_tuple_field(const Value& tuple_type, const Value& field, const Value& tuple_val);

  // ---- Name resolution, index and bound evaluation (names.cpp, name_params.cpp, bounds.cpp,
  //      iteration.cpp, python_text.cpp) ----

  LookupResult _lookup_var_or_param(const std::string& name, const Value& indices = Value(),
                                    const Value& env = Value(),
                                    bool default_zero_if_missing = false);
  std::optional<LookupResult> _resolve_variable(const std::string& name, const Value& indices);
  std::optional<LookupResult> _resolve_parameter(const std::string& name, const Value& indices,
                                                 const Value& env,
                                                 bool default_zero_if_missing = false);
  Value _eval_index(const Value& idx, const Value& env);
  LookupResult _resolve_ast_parameter(const std::string& name, const Value& indices);
  // (loop variable names, the values of each iterator). Range bounds are evaluated under `env`
  // (None: empty); a bound naming an earlier loop variable of the same list is an error, since
  // independent value lists cannot express it (_iterate_iterators_dynamic can).
  std::pair<std::vector<std::string>, std::vector<std::vector<Value>>> _unroll_iterators(
      const Value& iterators, const Value& env = Value());
  Value _eval_bound(const Value& expr);
  std::int64_t _eval_bound_dynamic(const Value& expr, const Value& env);
  std::vector<IndexCombination> _iterate_iterators_dynamic(const Value& iterators,
                                                           const Value& outer_env);
  std::string _emit_python_expr(const Value& expr, const Value& env = Value());
  std::string _emit_symbolic_expr(const Value& expr);
  std::string _traverse_expression(const Value& expr);

  // ---- Data section (data_section*.cpp; one run of it: data_section.hpp) ----

  // Checks `data_dict` (the generator's own data mapping) against the declarations, reshapes it
  // in place into the forms every later lookup reads, and writes the script's data section.
  void _generate_data_declarations(const Value& data_dict);

  // ---- Decision variables and objective vector (columns.cpp, variable_declarations.cpp,
  //      column_names.cpp, index_normalisation.cpp, column_bounds.cpp, objective.cpp) ----

  void _handle_scalar_variable_declaration(const Value& decl, std::vector<std::string>& var_names,
                                           std::vector<BoundPair>& bounds,
                                           std::vector<int>& integrality);
  void _handle_indexed_variable_declaration(const Value& decl, std::vector<std::string>& var_names,
                                            std::vector<BoundPair>& bounds,
                                            std::vector<int>& integrality);
  // Lists and tuples as tuples at every depth; anything else unchanged.
  static Value normalize_index(const Value& idx);
  void _handle_tuple_type_declaration(const Value& decl);
  void _handle_set_of_tuples_declaration(const Value& decl, const Value& data_dict);
  void _build_variables();
  void _build_objective();
  void _accumulate_objective(const Value& expr, std::vector<double>& c);
  void _accumulate_objective_sum(const Value& expr, std::vector<double>& c, double sign = 1.0);
  void _accumulate_objective_binop(const Value& expr, std::vector<double>& c);
  std::string _multi_indexed_var_name(const Value& expr, const Value& env,
                                      const IndexEvaluator& eval_index_expr = IndexEvaluator());
  bool _is_tuple_indexed(const Value& decl);
  bool _is_number_literal_index(const Value& dim) const;
  bool _is_field_access_index(const Value& dim) const;
  Value _extract_field_access_index(const Value& dim, const Value& env);
  Value _extract_tuple_index(const Value& dim, const Value& env);
  Value _extract_normal_index(const Value& dim, const Value& env);
  Value _normalize_index_for_varname(const Value& idx) const;
  std::string _format_varname(const std::string& base, const Value& indices, bool is_tuple_indexed);
  Interval _infer_var_bounds(const std::string& vname);

  // ---- Constraint build and linear accumulation (constraints/) ----

  void _build_constraints();
  // (coefficients, constant) of `sign` times the linear form of `expr`.
  std::pair<LinearCoefs, double> _accumulate_sum_to_dict(const Value& expr, const Value& env,
                                                         double sign = 1);
  void _accumulate_sum_expr(const Value& expr, const Value& env, LinearCoefs& coef_dict,
                            double sign, double& const_ref);
  void _accumulate_binop_with_sum(const Value& expr, const Value& env, LinearCoefs& coef_dict,
                                  double sign, double& const_ref);

  // ---- Disjunction, conjunction and bound inference (constraints/) ----

  // M >= |lhs - rhs| + 1 over the box the columns are confined to (bounds entries and recorded
  // bounds); BIG_M_DEFAULT, or more, where that range is open or cannot be computed.
  double _big_m_for_comparison(const Value& comp, const Value& env = Value());
  // A boolean binop comparison with "<=", ">=", "==" or "!=" (strict ones are not).
  bool _is_linear_comparison(const Value& node);
  // The operands of a chain of `target_type` ("and" or "or") nodes, left to right.
  std::vector<Value> _flatten_bool(const Value& node, const std::string& target_type);
  // Rows of the running constraint build stating that at least one (_linearize_or) or every
  // (_expand_and) comparison of the list holds ("<=", ">=", "==", "!=", "<", ">"). Outside a
  // constraint build there are no rows to write to: RuntimeError.
  void _linearize_or(const std::vector<Value>& comparisons, const Value& env = Value());
  void _expand_and(const std::vector<Value>& comparisons, const Value& env = Value());
  // Interval of a variable by its declared type, or of a number literal.
  Interval _var_bounds_safe(const Value& node);
  // Interval of a small linear expression from declared types and recorded column bounds.
  Interval _linear_bounds_safe(const Value& node);
  // Narrows `bounds` in place by the model's one-column-against-constant constraints.
  void _tighten_bounds_from_constraints(std::vector<BoundPair>& bounds,
                                        const std::vector<std::string>& var_names,
                                        const VarIndices& var_indices, const Value& constraints);
};

// Installs `replacement` as the generator's _resolve_param_value and puts the previous one back
// when it goes out of scope, also when an exception leaves the scope.
class ResolverOverride {
 public:
  ResolverOverride(SciPyCSCCodeGenerator& gen, ParamResolver replacement)
      : gen_(gen), previous_(std::move(gen._resolve_param_value)) {
    gen_._resolve_param_value = std::move(replacement);
  }
  ~ResolverOverride() { gen_._resolve_param_value = std::move(previous_); }
  ResolverOverride(const ResolverOverride&) = delete;
  ResolverOverride& operator=(const ResolverOverride&) = delete;
  // The resolution that was installed before this override (a replacement may forward to it).
  const ParamResolver& previous() const { return previous_; }

 private:
  SciPyCSCCodeGenerator& gen_;
  ParamResolver previous_;
};

// The lines after the solver block: the checks and searches after the solve that the model's
// answer needs, the definitions they call that `written` does not hold (the indices of those
// written are added) and the lines that call them (checks_after_solve.cpp); none where the answer
// needs none.
std::vector<SolverBlockLine> checks_after_solve_lines(const SciPyCSCCodeGenerator& gen,
                                                      bool any_integral,
                                                      std::vector<bool>& written);

// The lines before the solver block: under a heading, the definitions of python/ that the block
// calls (`calls`), those `written` does not hold yet (the indices written are added); none where
// nothing is new.
std::vector<SolverBlockLine> solver_block_helper_lines(std::span<const std::string_view> calls,
                                                       std::vector<bool>& written);

// Whether no row of a mixed-integer program (triplets and right-hand sides; columns at or past
// the end of `integrality` are 0/1 columns) can break at whole values of its integer columns where
// HiGHS's answer holds it: every row is over integer columns with whole coefficients and a whole
// right-hand side, and its coefficients' absolute sum times HiGHS's integrality tolerance is at
// most INTEGRALITY_SLIP_SHARE. The row at the rounded point is then a whole number less than 1
// from the row at HiGHS's point, which holds it within a tolerance far below the rest of that 1.
bool rows_exact_at_whole_values(const std::vector<std::int64_t>& rows,
                                const std::vector<std::int64_t>& cols,
                                const std::vector<double>& data, const std::vector<double>& side,
                                const std::vector<int>& integrality);

}  // namespace zelmar::sparse_emitter
