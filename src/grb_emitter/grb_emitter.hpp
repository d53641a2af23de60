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
#include "shared_types/value.hpp"

namespace zelmar::grb_emitter {

// Margin of strict comparisons between continuous sides.
inline constexpr double EPS = 1e-5;
// Tolerance of equalities stated through a flag.
inline constexpr double EQ_TOL = 1e-6;
// Big-M used when no bound of the difference is known.
inline constexpr double BIG_M_DEFAULT = 1e6;

// The module logger "zelmar.grb_emitter".
logging::Logger& module_logger();

class GurobiCodeGenerator {
 public:
  explicit GurobiCodeGenerator(Value ast, Value data_dict = Value());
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
  std::int64_t _sum_cmp_counter = 0;
  std::int64_t _comparison_expr_counter = 0;
  std::int64_t _bool_aux_counter = 0;

  // ==== Frame, declarations, objective, labels, constraint section ====
  // (generator.cpp, script_driver.cpp, declarations*.cpp, objective.cpp, labels.cpp,
  //  constraint_section.cpp)

  // ==== Expression translator (translator*.cpp) ====

  // ==== Data section and data-shape helpers (data_*.cpp) ====
  // Writes the script's data section from `data_dict` (the generator's own mapping, which it
  // rewrites in place: tuple-set lists become {"elements": [...]} records, flat label/number lists
  // of dimensioned parameters become mappings) and leaves `dict_params` and `tuple_types` set.
  void _generate_data_declarations(Value data_dict);

  // ==== Loops, sums, comparison constraints (loops*.cpp, sums*.cpp, comparisons*.cpp) ====

  // ==== Bound pre-pass, reification, counts, !=, implications (later) ====
};

}  // namespace zelmar::grb_emitter
