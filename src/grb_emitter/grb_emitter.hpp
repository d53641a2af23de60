// The Gurobi back end: writes, from a model AST and its data mapping, the text of a Python script
// against gurobipy that builds the model, optimises it and leaves the result mapping in
// results_container['gurobi_output'].
//
// One GurobiCodeGenerator serves one model: the compiler core constructs it and calls
// generate_code once. Every section of the script is written by members of the generator that
// share its public state; handlers are found by node type through static tables.
//
// Files, by what they handle (each section of the class below names its files).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "shared_types/errors.hpp"
#include "shared_types/logger.hpp"
#include "shared_types/numeric_rules.hpp"
#include "shared_types/size_limits.hpp"
#include "shared_types/source_pos.hpp"
#include "shared_types/value.hpp"

namespace zelmar::grb_emitter {

// Big-M used when no bound of the difference is known.
using rules::BIG_M_DEFAULT;

// The module logger "zelmar.grb_emitter".
logging::Logger& module_logger();

// Loop variables in scope while an expression or constraint is emitted: model name of the loop
// variable -> the text that stands for it in the script. Copied by the loops that extend it.
using IteratorMap = Dict;

// The tuple-set reader of both back ends (the compiler core's), reached through the class.
class TupleSetHelper {
 public:
  // The elements of the set of tuples `set_name`: from data_dict when the data has the name,
  // else from its "set_of_tuples" declaration, else an empty list.
  static Value get_tuple_set(const std::string& set_name, const Value& ast, const Value& data_dict);
};

class ReachCheck;
class ModelSize;
class GurobiCodeGenerator;

// While it lives, the lines the generator writes state `node` (a declaration, the objective or a
// constraint, when it has a place in the model): the statement's place is the generator's
// _statement_place and its lines are marked with it; afterwards the enclosing one's again.
class StatementLines {
 public:
  StatementLines(GurobiCodeGenerator& gen, const Value& node);
  ~StatementLines();
  StatementLines(const StatementLines&) = delete;
  StatementLines& operator=(const StatementLines&) = delete;

 private:
  GurobiCodeGenerator& gen_;
  std::optional<SourcePos> outer_;
  bool placed_ = false;
};

class GurobiCodeGenerator {
 public:
  explicit GurobiCodeGenerator(Value ast, const Value& data_dict = Value());
  GurobiCodeGenerator(const GurobiCodeGenerator&) = delete;
  GurobiCodeGenerator& operator=(const GurobiCodeGenerator&) = delete;

  // The script text.
  std::string generate_code();

  // ---- State set by the constructor ----
  Value ast;
  // The working data mapping (a copy of the caller's top level, plus inline parameters).
  Value data_dict;
  std::vector<std::string> gurobi_code_lines;
  int indent_level = 0;
  // Declared decision variable name -> the text by which the script refers to it.
  Dict gurobi_var_map;
  // Appends one line at the current indentation (four spaces a level).
  void _add_code_line(const std::string& line);
  // Script expression giving the name of the constraint being emitted, or none.
  std::optional<std::string> _active_label_name_expr;
  // The place in the model of the statement being written (the innermost one that has a place),
  // and where each stretch of lines states which: (index in gurobi_code_lines, place; line 0
  // for none), kept current by _insert_code_lines. generate_code turns them into script_places.
  std::optional<SourcePos> _statement_place;
  std::vector<std::pair<std::size_t, SourcePos>> _line_places;
  // Filled by generate_code: where each stretch of the script stands in the model.
  ScriptPlaces script_places;
  // While generate_code runs: the check of what each statement reads at the points it reaches
  // (reach_check.hpp), made before the data section rewrites the data for the script. Sections
  // written on their own (as tests write them) go unchecked.
  ReachCheck* _reach_check = nullptr;
  // How large the script's model may grow (shared_types/size_limits.hpp); the caller may change it
  // before generating. While generate_code runs, the count against it (model_size.hpp): columns
  // at each declaration, loop steps and rows at each statement before it is written.
  sizes::SizeLimits size_limits = sizes::default_size_limits();
  ModelSize* _model_size = nullptr;
  // "constraint 3 (c1: forall(i in 1..20))": a constraint of the model's list by its position
  // (from 1), for messages, its ranges written with the model's names.
  std::string _describe_constraint(const Value& node, std::size_t position);
  // A bound of a loop's range as messages write it (loop variables by their model names).
  std::string _bound_text(const Value& bound);

  // ---- State the sections create (read as empty / 0 until then) ----
  std::set<std::string> dict_params;
  Dict tuple_types;
  std::set<std::string> _emitted_tuple_sets;
  std::optional<Dict> _collected_lbs;
  std::optional<Dict> _collected_ubs;
  // Loop variable -> text of its range, for the loops enclosing what is being translated
  // (insertion order kept).
  std::vector<std::pair<std::string, std::string>> _active_iterator_ranges;
  int _materialized_loop_depth = 0;
  // Loops open in the function or module body being written, and the functions that deeply
  // nested loops were moved into.
  int _open_loop_blocks = 0;
  std::int64_t _nest_function_counter = 0;
  std::int64_t _sum_cmp_counter = 0;
  std::int64_t _comparison_expr_counter = 0;
  std::int64_t _bool_aux_counter = 0;

  // ==== Frame, declarations, objective, labels, constraint section ====
  // (generator.cpp, script_driver.cpp, declarations*.cpp, objective.cpp, labels.cpp,
  //  constraint_section.cpp)

  // The fixed lines before the data section and after the constraints section.
  void _emit_prologue();
  void _emit_epilogue();

  // The declarations section: "_decl_" handler by declaration type, then "model.update()".
  void _generate_declarations(const Value& declarations);
  void _decl_tuple_type(const Value& decl);
  void _decl_set_of_tuples(const Value& decl);
  void _decl_dvar(const Value& decl);
  void _decl_dvar_indexed(const Value& decl);
  void _decl_range_declaration_inline(const Value& decl);
  void _decl_range_declaration_external(const Value& decl);
  void _decl_set_declaration(const Value& decl);
  void _decl_typed_set(const Value& decl);
  void _decl_parameter_inline(const Value& decl);
  void _decl_parameter_inline_indexed(const Value& decl);
  void _decl_parameter_external(const Value& decl);
  void _decl_parameter_external_indexed(const Value& decl);
  void _decl_parameter_external_explicit(const Value& decl);
  void _decl_parameter_external_explicit_indexed(const Value& decl);

  // The objective line "model.setObjective(<expr>, GRB.MAXIMIZE|GRB.MINIMIZE)".
  void _generate_objective(const Value& objective);

  // The constraints section: each top-level constraint as "c<position>".
  void _generate_constraints(const Value& constraints);
  // One constraint node (top level or inside a forall body): applies its label, dispatches by
  // type to "_constraint_" + type, restores the label on every exit.
  void _generate_single_constraint(const Value& constraint_node,
                                   const std::string& constr_name_prefix,
                                   const IteratorMap& current_iterators);
  // The text after "name=" of an emitted row: the active label (plus the suffix) or the literal
  // of base_prefix + suffix.
  std::string _format_name_expr(const std::string& base_prefix, const std::string& suffix = "");
  // The script expression naming a labelled constraint inside loops, from its label_template
  // {"name": ..., "iterators": [...]}; TypeError unless label_template is a dict.
  std::string _compute_label_expr(const Value& label_template);

  // ==== Expression translator (translator*.cpp) ====
  //
  // Every model identifier reaches the script under its script name (loop variables, data,
  // parameters, sets and their "_index" maps); decision variables under their gurobi_var_map
  // text. Loops must therefore bind each loop variable under the script name of its iterator.

  // The loop-variable mapping handed through the translator (the same type as IteratorMap: a
  // Dict from the model name of each loop variable to its script text).
  using Iterators = IteratorMap;
  // Signature shared by every "_expr_" node handler.
  using ExprHandler = Value (GurobiCodeGenerator::*)(const Value& expr_node,
                                                     const IteratorMap& current_iterators,
                                                     bool symbolic);

  // The text of one Python expression for `expr_node` (a str Value), or for "number" and
  // "boolean_literal" nodes the number itself (an int or float Value). NotImplementedError for a
  // node type without handler.
  Value _traverse_expression(const Value& expr_node, const IteratorMap& current_iterators,
                             bool symbolic = false);
  // _traverse_expression's result as script text (a number in its number text).
  std::string _expression_text(const Value& expr_node, const IteratorMap& current_iterators,
                               bool symbolic = false);

  Value _expr_number(const Value& expr_node, const IteratorMap& current_iterators, bool symbolic);
  Value _expr_string_literal(const Value& expr_node, const IteratorMap& current_iterators,
                             bool symbolic);
  Value _expr_boolean_literal(const Value& expr_node, const IteratorMap& current_iterators,
                              bool symbolic);
  Value _expr_parenthesized_expression(const Value& expr_node, const IteratorMap& current_iterators,
                                       bool symbolic);
  Value _expr_and(const Value& expr_node, const IteratorMap& current_iterators, bool symbolic);
  Value _expr_or(const Value& expr_node, const IteratorMap& current_iterators, bool symbolic);
  Value _expr_not(const Value& expr_node, const IteratorMap& current_iterators, bool symbolic);
  Value _expr_uminus(const Value& expr_node, const IteratorMap& current_iterators, bool symbolic);
  Value _expr_conditional(const Value& expr_node, const IteratorMap& current_iterators,
                          bool symbolic);
  Value _expr_funcall(const Value& expr_node, const IteratorMap& current_iterators, bool symbolic);
  Value _expr_minl(const Value& expr_node, const IteratorMap& current_iterators, bool symbolic);
  Value _expr_maxl(const Value& expr_node, const IteratorMap& current_iterators, bool symbolic);
  Value _expr_name(const Value& expr_node, const IteratorMap& current_iterators, bool symbolic);
  Value _expr_binop(const Value& expr_node, const IteratorMap& current_iterators, bool symbolic);
  Value _expr_indexed_name(const Value& expr_node, const IteratorMap& current_iterators,
                           bool symbolic);
  Value _expr_field_access(const Value& expr_node, const IteratorMap& current_iterators,
                           bool symbolic);
  // For "==" and "!=" between a tuple written in the model and another operand: the other
  // operand's text is made to compare by its field values (a tuple-array record is a mapping by
  // field name in the script). Any other operator, or no tuple literal, leaves both unchanged.
  static void _align_tuple_comparison(const std::string& op, const Value& left_node,
                                      const Value& right_node, std::string& left_text,
                                      std::string& right_text);
  // A tuple written in the model, over data: "(a, b)", "(a,)", "()".
  Value _expr_tuple_literal(const Value& expr_node, const IteratorMap& current_iterators,
                            bool symbolic);

  // Whether the expression tree mentions a declared decision variable ("dvar", "dvar_indexed").
  bool _expr_depends_on_decision_var(const Value& node);
  // The first declaration named `name` (of one of `types`, when given), the AST's own mapping;
  // None when there is none.
  Value _find_declaration_by_name(const std::string& name);
  Value _find_declaration_by_name(const std::string& name, const std::vector<std::string>& types);
  // Whether `name` is a key of data_dict.
  bool _is_data_array(const std::string& name);

  // ==== Data section and data-shape helpers (data_*.cpp) ====
  // Writes the script's data section from `data_dict` (the generator's own mapping, which it
  // rewrites in place: tuple-set lists become {"elements": [...]} records, flat label/number lists
  // of dimensioned parameters become mappings) and leaves `dict_params` and `tuple_types` set.
  void _generate_data_declarations(Value data_dict);

  // ==== Loops, sums, comparison constraints (loops*.cpp, sums*.cpp, comparisons*.cpp) ====
  // Loop variables are written in the script under their script names; every loop maps its
  // variables to those names in the Iterators it hands on.

  // Handler of "forall_constraint": the loop header(s), the index guard and the body one level
  // deeper; the loop state below is extended for the body and restored on every exit.
  void _constraint_forall_constraint(const Value& constraint_node,
                                     const std::string& constr_name_prefix,
                                     const Iterators& current_iterators);
  // The loop variables of a forall's iterators and, for each, the script text of its domain.
  std::pair<std::vector<std::string>, std::vector<std::string>> _extract_forall_loops(
      const Value& iterators, const Iterators& current_iterators);
  // The header line of one loop over all loop variables (itertools.product for several, after
  // the import line it emits itself).
  std::string _construct_loop_header(const std::vector<std::string>& loop_vars,
                                     const std::vector<std::string>& loop_ranges);
  // The body of a forall: "constraint" or each of "constraints", named from the prefix and the
  // loop variables, each under its own label_template.
  void _emit_forall_inner_constraints(const Value& constraint_node,
                                      const std::string& constr_name_prefix,
                                      const std::vector<std::string>& loop_vars,
                                      const Iterators& new_iterators);
  // The script text of the iterable of one forall iterator's range node.
  std::string _forall_range_expr(const Value& rng, const Iterators& current_iterators);
  // "range(<start>, <end> + 1)" from the range's "range_declaration_inline"; SemanticError
  // "Range '<name>' not found in declarations." when there is none.
  std::string _emit_range_from_declaration(const std::string& name,
                                           const Iterators& current_iterators, bool symbolic);
  // The script name of the set when a set of that name is declared, else nullopt.
  std::optional<std::string> _emit_set_name_if_declared(const std::string& name);
  // A plain Python condition over loop variables and data (forall filters, data-only
  // comparisons); ValueError for an indexed decision variable.
  std::string _emit_index_condition(const Value& node, const Iterators& current_iterators);
  // The loop variables of _active_iterator_ranges bound in current_iterators and not among
  // local_loop_vars, with their range texts, in loop order.
  std::pair<std::vector<std::string>, std::vector<std::string>> _active_scope_iterators(
      const Iterators& current_iterators, const std::vector<std::string>& local_loop_vars = {});
  // "(a,)" / "(a, b)" / "()" from the scope variables' texts in current_iterators.
  std::string _format_scope_key_expr(const std::vector<std::string>& scope_vars,
                                     const Iterators& current_iterators);
  // Handler of "sum": "gp.quicksum(<term> for ... [if <filter>])".
  Value _expr_sum(const Value& expr_node, const Iterators& current_iterators, bool symbolic);
  // Handler of "constraint" (one comparison): the linear form, strict comparisons over whole
  // values with their margin; the other forms are refused until they are built.
  void _constraint_constraint(const Value& constraint_node, const std::string& constr_name_prefix,
                              const Iterators& current_iterators);

  // ==== Bound pre-pass, reification, counts, !=, implications (later) ====
  // (stand-ins in constraint_section.cpp until these are built)

  // Records bounds of simple "variable op number" constraints in _collected_lbs/_collected_ubs.
  void _collect_variable_bounds(const Value& constraints);

  // ==== Bound pre-pass, reification, counts, != ====
  // (reify*.cpp, bounds*.cpp; _collect_variable_bounds above is defined in bounds.cpp)
  //
  // A comparison over decision variables that stands for its truth value (inside arithmetic, a
  // sum, the objective, a side of another comparison) is the script call
  // "_zmr_truth(model, <lhs>, '<op>', <rhs>)", which adds one 0/1 column tied to it both ways
  // wherever it is evaluated: inside emitted loops and generator expressions alike, so every
  // loop variable is the one bound where the comparison stands. The call's rows, margin and M
  // are chosen by the script from the columns' bounds and types (see reify.cpp).

  // The script text of the truth value (0/1) of one comparison node ("binop" or "constraint",
  // ops ">=", "<=", "==", ">", "<", "!="): over data "(1 if (...) else 0)", else a _zmr_truth
  // call; writes the script's helper functions once.
  std::string _reify_scoped_comparison(const Value& cmp_node, const Iterators& current_iterators);
  // The truth-value text of `node` when it is (in parentheses or not) a comparison over decision
  // variables, "!=" included; nullopt for any other node.
  std::optional<std::string> _truth_value_text(const Value& node,
                                               const Iterators& current_iterators);
  // A comparison constraint that needs truth values (a side holding a comparison over decision
  // variables, counts, booleans tied to comparisons) or is a "!=" over decision variables: emits
  // its rows and returns true; false (nothing emitted) for every other constraint.
  bool _constraint_logic_form(const std::string& op, const Value& left_node,
                              const Value& right_node, const std::string& constr_name_prefix,
                              const Iterators& current_iterators);
  // Whether a comparison over decision variables stands anywhere inside the node.
  bool _holds_variable_comparison(const Value& node);
  // Notes that the script states comparisons through its helpers (their definitions are written
  // where the script's lines call them, see _emit_epilogue), once: the bound lines the pre-pass
  // found go in, and whether the script reads pinned lattices is decided.
  void _ensure_logic_helpers();
  // Static bounds (lower, upper) of an expression node from declared types and the bounds the
  // pre-pass collected; none where a side is unknown, None when the node gives no bounds.
  Value _linear_bounds_safe(const Value& node);
  // Largest |left - right| from the static bounds of both sides; BIG_M_DEFAULT where a bound is
  // missing, at least 1e-9.
  double _estimate_M(const Value& left, const Value& right);
  // Places in gurobi_code_lines where lines written later go, kept current by
  // _insert_code_lines: the line after the model's creation (the helpers its lines call, written
  // once they are all known) and the end of the declarations (the pre-pass's bound lines).
  std::size_t _helpers_at = 0;
  // The line where the data section begins: the helpers its lines call (a large table's reader)
  // go before it.
  std::size_t _data_helpers_at = 0;
  std::optional<std::size_t> _declarations_end;
  // Inserts lines at `at`, moving every remembered place at or after it by their number.
  void _insert_code_lines(std::size_t at, const std::vector<std::string>& lines);
  // Position in gurobi_code_lines after which the pre-pass's bound lines go, and the lines,
  // while the helpers are not written yet.
  std::optional<std::size_t> _bound_lines_at;
  std::vector<std::string> _bound_lines;
  bool _logic_helpers_written = false;
  // Whether the script reads the continuous columns pinned to lattices (a top-level equality
  // reads a continuous column).
  bool _pin_helpers_written = false;
  // Whether every number a data name holds is whole, by name (comparisons.cpp), and whether
  // every number of the model's data is.
  std::map<std::string, bool> _whole_data_by_name;
  std::optional<bool> _all_data_whole;

  // ==== Implications ====
  // (implications*.cpp, bool_aux*.cpp)
  //
  // Each side of an implication is stated through 0/1 columns equal to its truth both ways (the
  // script's truth columns of comparisons, rows of conjunctions, disjunctions and negations),
  // or, where the shape allows, one indicator constraint that needs no big-M.

  // Handler of "implication_constraint".
  void _constraint_implication_constraint(const Value& constraint_node,
                                          const std::string& constr_name_prefix,
                                          const IteratorMap& current_iterators);
  // Whether a side is a conjunction, disjunction or negation (inside parentheses, or compared
  // "==" with a boolean literal or with nothing).
  static bool is_composite_boolean(const Value& node);
  // A "boolean_literal" node as the comparison literal == true; any other node unchanged.
  static Value wrap_boolean_literal_as_constraint(const Value& node);
  // Whether the node ("name" / "indexed_name") names a declared boolean decision variable.
  bool is_binary_var(const Value& node);
  // For a truth value compared "=="/"!=" with true, false, 0 or 1 (a comparison, a logic node,
  // a literal; a boolean variable only against a literal): that truth value and whether the
  // node states it (true) or its negation (false). nullopt for any other node.
  std::optional<std::pair<Value, bool>> _boolean_polarity(const Value& node);
  // Declares a new auxiliary binary "<prefix>_b<counter>_<constr_name_prefix>"; its name.
  std::string _new_bool_aux(const std::string& prefix, const std::string& constr_name_prefix);
  // Ties the declared binary `binvar` to the truth of a comparison node, exactly.
  void _bind_comparison_to_binary(const std::string& binvar, const Value& comp_node,
                                  const Iterators& iterators,
                                  const std::string& constr_name_prefix);
  // The script name of a 0/1 column equal to the truth of a boolean node (a new auxiliary
  // binary, or a boolean decision variable itself), with its rows emitted.
  std::string _boolean_expr_to_binary(const Value& node, const Iterators& iterators,
                                      const std::string& constr_name_prefix);
  // One side reduced to a comparison (a comparison asserted true stands for itself).
  struct ExtractedComparison {
    Value left;
    Value right;
    Value op;
  };
  ExtractedComparison _extract_side_comparison(const Value& side);
  // The script text of a side's truth: "1"/"0" for literals, a 0/1 column or expression.
  std::string _side_truth_text(const Value& side, const Iterators& iterators,
                               const std::string& constr_name_prefix);
  // Conjunctions, disjunctions, negations and implications over decision variables used as
  // values: the script text of their 0/1 truth, evaluated where it stands (bool_aux_inline.cpp).
  std::string _logic_truth_text(const Value& node, const Iterators& iterators);
  // The 0/1 text of one operand of a connective (a comparison, a literal, a boolean variable, a
  // condition over data, a nested connective).
  std::string _logic_operand_truth(const Value& node, const Iterators& iterators);
  // Handler of "implies" inside an expression: over data Python's not A or B, else its truth.
  Value _expr_implies(const Value& expr_node, const IteratorMap& current_iterators, bool symbolic);
  // Whether a decision variable stands anywhere inside the node, whatever the node types around
  // it (an implication inside a negation included).
  bool _logic_over_variables(const Value& node);
  // Notes that the script states connectives through its helpers (with the comparisons',
  // whose binary columns they share).
  void _ensure_connective_helpers();
};

}  // namespace zelmar::grb_emitter
