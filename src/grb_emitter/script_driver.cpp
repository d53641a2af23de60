// generate_code: the script's prologue, its sections in order, and the optimisation and result
// epilogue (python/prologue.py, point_check.py, solve.py and result.py).
#include <algorithm>

#include "grb_emitter/grb_emitter.hpp"
#include "grb_emitter/python_text.hpp"
#include "grb_emitter/reach_check.hpp"
#include "grb_emitter_python.hpp"
#include "shared_types/script_text.hpp"

namespace zelmar::grb_emitter {

void GurobiCodeGenerator::_emit_prologue() {
  for (const std::string& line : python_lines(python::py_prologue)) _add_code_line(line);
  // The helpers of comparisons go here when a model needs them.
  _helpers_at = gurobi_code_lines.size();
}

void GurobiCodeGenerator::_emit_epilogue() {
  // The rows of comparisons wait for every row of the model (their margins, lattices and big-M
  // rows are read from all of them): stated here, before the solve.
  if (_logic_helpers_written) _add_code_line("_zmr_settle(model)");
  // Every optimum is checked against the model's rows before it is reported.
  for (const std::string& line : python_lines(python::py_point_check)) _add_code_line(line);
  const std::string ties = _logic_helpers_written ? "_zmr_ties" : "()";
  for (const std::string& line : python_lines(python::py_solve, {{"_ZMT_TIES", ties}}))
    _add_code_line(line);
  // gurobipy keeps the names it builds from the keys of addVars as ASCII and cannot read back one
  // made from a key outside ASCII (x[café]): the result block builds such a name again from the
  // key, as gurobipy builds it, through the script's own variables of the model's columns.
  std::string columns = "[";
  bool first = true;
  for (const auto& [model_name, text] : gurobi_var_map) {
    columns += (first ? "(" : ", (") + script_literal(model_name) + ", " + text.as_str() + ")";
    first = false;
  }
  columns += "]";
  for (const std::string& line : python_lines(python::py_result, {{"_ZMT_COLUMNS", columns}}))
    _add_code_line(line);
}

void GurobiCodeGenerator::_insert_code_lines(std::size_t at,
                                             const std::vector<std::string>& lines) {
  gurobi_code_lines.insert(gurobi_code_lines.begin() + static_cast<std::ptrdiff_t>(at),
                           lines.begin(), lines.end());
  for (std::size_t* place : {&_helpers_at, &_connectives_at, &_plain_rows_at})
    if (*place >= at) *place += lines.size();
  if (_declarations_end && *_declarations_end >= at) *_declarations_end += lines.size();
  for (auto& [index, pos] : _line_places)
    if (index >= at) index += lines.size();
}

std::string GurobiCodeGenerator::generate_code() {
  // The data as the compiler core gave it: a copy of the top level, whose entries the data
  // section replaces in the generator's own mapping.
  Value given = Value::dict();
  for (const auto& [key, value] : data_dict.as_dict()) given.set(key, value);
  ReachCheck reach(ast, given);
  _reach_check = &reach;
  struct Forget {
    ReachCheck*& check;
    ~Forget() { check = nullptr; }
  } forget{_reach_check};

  _emit_prologue();
  _generate_data_declarations(data_dict);
  _add_code_line("model = gp.Model('OPLModel')");
  _add_code_line("");
  for (const std::string& line : python_lines(python::py_names)) _add_code_line(line);
  _add_code_line("");
  _generate_declarations(ast.at("declarations"));
  // An objective that holds a condition is written after every constraint, with the rows its
  // truth columns wait for.
  const Value& objective = ast.at("objective");
  const bool after_rows = _holds_variable_comparison(objective.get("expression"));
  // The objective's reads are checked where the model states it, before the constraints.
  reach.objective(objective);
  if (!after_rows) _generate_objective(objective);
  _collect_variable_bounds(ast.get("constraints", Value::list()));
  _generate_constraints(ast.at("constraints"));
  if (after_rows) {
    _generate_objective(objective);
  }
  _emit_epilogue();

  // The lines are joined as they are: every value is written as its Python literal where it is
  // emitted, so no rewriting of the whole text (which would reach into quoted strings) is needed.
  std::size_t size = 0;
  for (const std::string& line : gurobi_code_lines) size += line.size() + 1;
  std::string script;
  script.reserve(size);
  // Each stretch's first line in the script (a line of gurobi_code_lines may hold several).
  script_places.clear();
  std::size_t next = 0;
  std::size_t script_line = 1;
  for (std::size_t i = 0; i <= gurobi_code_lines.size(); ++i) {
    for (; next < _line_places.size() && _line_places[next].first <= i; ++next)
      script_places.emplace_back(static_cast<int>(script_line), _line_places[next].second);
    if (i == gurobi_code_lines.size()) break;
    if (i) script += '\n';
    script += gurobi_code_lines[i];
    script_line += 1 + static_cast<std::size_t>(std::count(gurobi_code_lines[i].begin(),
                                                           gurobi_code_lines[i].end(), '\n'));
  }
  return script;
}

}  // namespace zelmar::grb_emitter
