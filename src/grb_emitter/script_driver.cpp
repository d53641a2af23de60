// generate_code: the script's prologue, its sections in order, and the optimisation and result
// epilogue; the helpers of python/ that its lines call, each once, before their first call.
#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "grb_emitter/forms_check.hpp"
#include "grb_emitter/grb_emitter.hpp"
#include "grb_emitter/model_size.hpp"
#include "grb_emitter/reach_check.hpp"
#include "grb_emitter_python.hpp"
#include "shared_types/numeric_rules.hpp"
#include "shared_types/script_helpers.hpp"
#include "shared_types/script_text.hpp"

namespace zelmar::grb_emitter {

namespace {

// The imports of the prologue, as a helper module writes them (such an import is not written
// again), and the names of the script's own lines that no helper may bind.
constexpr std::string_view kScriptImports[] = {"import gurobipy as gp", "from gurobipy import GRB",
                                               "import itertools", "import math"};
constexpr std::string_view kScriptNames[] = {
    "model",     "results",   "results_container", "solution",  "stats",
    "v",         "_safe_get", "_zmk_first",        "_zmk_left", "_zmk_note",
    "_zm_names", "_zm_name",  "_zma_again"};

const ScriptHelpers& helpers() {
  static const ScriptHelpers table = [] {
    ScriptHelpers made(family_modules(python::embedded_modules), kScriptImports, kScriptNames);
    made.check_apart_from_model_names();
    return made;
  }();
  return table;
}

// The names of the helpers that lines [from, to) call: every identifier there that begins with
// "_zm" and that a helper module defines (names inside strings included: at worst a helper more).
std::vector<std::string_view> called_helpers(const std::vector<std::string>& lines,
                                             std::size_t from, std::size_t to) {
  std::vector<std::string_view> names;
  auto identifier = [](char ch) {
    return (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') ||
           ch == '_';
  };
  for (std::size_t i = from; i < to; ++i) {
    const std::string_view line = lines[i];
    for (std::size_t at = line.find("_zm"); at != std::string_view::npos;
         at = line.find("_zm", at + 1)) {
      if (at > 0 && identifier(line[at - 1])) continue;
      std::size_t end = at;
      while (end < line.size() && identifier(line[end])) ++end;
      const std::string_view name = line.substr(at, end - at);
      if (helpers().defines(name) && std::find(names.begin(), names.end(), name) == names.end())
        names.push_back(name);
      at = end - 1;
    }
  }
  return names;
}

// The message of a status the result block names no other way.
constexpr const char* kOtherStatusMessage =
    "    results['message'] = f'Gurobi ended the optimization with status {model.status}.' + "
    "_zmk_note";

// Maps every name `node` reads that the model declares nowhere (a loop variable) to itself.
void loop_variables_by_name(GurobiCodeGenerator& gen, const Value& node, IteratorMap& out) {
  if (node.is_sequence()) {
    for (const Value& child : node.items()) loop_variables_by_name(gen, child, out);
    return;
  }
  if (!node.is_dict()) return;
  if (const Value* name = reach::variable_name(node))
    if (gen._find_declaration_by_name(name->as_str()).is_none()) out.set(*name, *name);
  for (const auto& [key, child] : node.as_dict())
    if (child.is_dict() || child.is_sequence()) loop_variables_by_name(gen, child, out);
}

}  // namespace

std::string GurobiCodeGenerator::_bound_text(const Value& bound) {
  // A bound in a message reads its loop variables by their names in the model.
  IteratorMap own = IteratorMap();
  loop_variables_by_name(*this, bound, own);
  return _expression_text(bound, own, true);
}

std::string GurobiCodeGenerator::_describe_constraint(const Value& node, std::size_t position) {
  return sizes::describe_constraint(node, position,
                                    [this](const Value& bound) { return _bound_text(bound); });
}

void GurobiCodeGenerator::_emit_prologue() {
  for (const char* line :
       {"import gurobipy as gp", "from gurobipy import GRB",
        "import itertools  # needed for multi-index forall",
        "import math  # for math.sqrt and friends", "try:", "    results_container",
        "except NameError:", "    results_container = {}", "",
        "def _safe_get(container, key, default=0):", "    try:", "        return container[key]",
        "    except Exception:", "        return default", ""})
    _add_code_line(line);
}

void GurobiCodeGenerator::_emit_epilogue() {
  // The rows of comparisons wait for every row of the model (their margins, lattices and big-M
  // rows are read from all of them): stated here, before the solve.
  if (_logic_helpers_written) _add_code_line("_zmr_settle(model)");
  const std::size_t built = gurobi_code_lines.size();
  for (const char* line :
       {"model.optimize()", "if model.status == GRB.INF_OR_UNBD:",
        "    model.setParam(GRB.Param.DualReductions, 0)", "    model.optimize()"})
    _add_code_line(line);
  const std::size_t solved = gurobi_code_lines.size();
  // The search goes on where the objective's constant widened Gurobi's MIP gap, and to a gap of
  // zero in a small model; a model of bounded variables called unbounded is solved again; every
  // optimum is checked against the model's rows before it is reported (python/answer.py,
  // point_check.py).
  _add_code_line("_zma_gap_without_constant(model)");
  _add_code_line("_zma_small_gap_closed(model)");
  _add_code_line("_zma_again = _zma_solve_again_if_bounded(model)");
  _add_code_line("_zmk_first, _zmk_left = _zmk_recheck(model)");
  _add_code_line("");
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
  for (const std::string& line : std::vector<std::string>{
           "results = {}",
           "_zmk_note = _zmk_note_of(_zmk_first) + _zma_again",
           "if model.status == GRB.OPTIMAL and _zmk_left:",
           "    _zmk_unproved(results, _zmk_left)",
           "elif model.status in (GRB.UNBOUNDED, GRB.INF_OR_UNBD) and _zma_again:",
           "    _zma_no_answer(results)",
           "elif model.status == GRB.OPTIMAL:",
           "    print('Optimal solution found:')",
           "    solution = {}",
           "    _zm_names = _zm_model_names(" + columns + ")",
           "    for v in model.getVars():",
           "        _zm_name = _zm_names.get(v.index)",
           "        if _zm_name is None:",
           "            continue",
           "        print(f'{_zm_printable(_zm_name)}: {v.X}')",
           "        solution[_zm_name] = v.X",
           "    print(f'Objective value: {model.ObjVal}')",
           "    results['solution'] = solution",
           "    results['objective_value'] = model.ObjVal",
           "    results['status'] = 'OPTIMAL'",
           "    stats = {}",
           "    try:",
           "        stats['MIPGap'] = model.MIPGap",
           "    except AttributeError:",
           "        stats['MIPGap'] = None",
           "    stats['Runtime'] = model.Runtime",
           "    stats['NodeCount'] = model.NodeCount",
           "    stats['IterCount'] = model.IterCount",
           "    results['stats'] = stats",
           "    _zma_say(results, model, _zmk_first, _zma_again)",
           "elif model.status == GRB.INF_OR_UNBD:",
           "    print('Model is infeasible or unbounded')",
           "    results['status'] = 'INF_OR_UNBD'",
           "    results['message'] = 'The model is infeasible or unbounded.' + _zmk_note",
           "    results['objective_value'] = None",
           "elif model.status == GRB.INFEASIBLE:",
           "    print('Model is infeasible')",
           "    results['status'] = 'INFEASIBLE'",
           "    results['message'] = 'The problem is infeasible.' + _zmk_note",
           "    results['objective_value'] = None",
           "elif model.status == GRB.UNBOUNDED:",
           "    print('Model is unbounded')",
           "    results['status'] = 'UNBOUNDED'",
           "    results['message'] = 'The problem is unbounded.' + _zmk_note",
           "    results['objective_value'] = None",
           "elif model.status == GRB.ITERATION_LIMIT:",
           "    print('Iteration limit reached')",
           "    results['status'] = 'ITERATION_LIMIT'",
           "    results['message'] = 'The iteration limit was reached.' + _zmk_note",
           "    results['objective_value'] = None",
           "else:",
           "    print(f'Optimization ended with status {model.status}')",
           "    results['status'] = 'ERROR'",
           kOtherStatusMessage,
           "    results['objective_value'] = None",
           "results_container['gurobi_output'] = results"})
    _add_code_line(line);

  // The helpers, each once where the script first calls it: those of the check and the report
  // after the solve, then those the lines building the model call, right after the model's
  // creation, then those the data section calls, before it (the later place first, so the
  // earlier one stays where it is).
  std::vector<bool> written;
  std::vector<std::string> data_lines =
      helpers().lines(called_helpers(gurobi_code_lines, _data_helpers_at, _helpers_at), written);
  std::vector<std::string_view> building = called_helpers(gurobi_code_lines, 0, built);
  if (_pin_helpers_written) building.push_back("_zmr_read_pins");
  std::vector<std::string> build_lines = helpers().lines(building, written);
  const std::vector<std::string_view> checking =
      called_helpers(gurobi_code_lines, solved, gurobi_code_lines.size());
  std::vector<std::string> check_lines = helpers().lines(checking, written);
  if (!check_lines.empty()) {
    check_lines.insert(check_lines.begin(),
                       {"", "# zelmar's check of the answer: what the lines below call to solve",
                        "# again where Gurobi's answer cannot be the model's, to check the point",
                        "# Gurobi calls optimal against every row of the model, and to report it",
                        "# under the model's names.", ""});
    check_lines.emplace_back("");
    _insert_code_lines(solved, check_lines);
  }
  if (!build_lines.empty()) {
    build_lines.insert(build_lines.begin(),
                       {"# zelmar's functions for building the model: what the lines below call "
                        "to name its columns",
                        "# and to state its comparisons and conditions.", ""});
    build_lines.emplace_back("");
    if (_pin_helpers_written) {
      build_lines.emplace_back("_zmr_read_pins(model)");
      build_lines.emplace_back("");
    }
    _insert_code_lines(_helpers_at, build_lines);
  }
  if (!data_lines.empty()) {
    data_lines.insert(data_lines.begin(),
                      {"# zelmar's functions for reading the data: what the lines below call to "
                       "read a large table",
                       "# of numbers back from one text.", ""});
    data_lines.emplace_back("");
    _insert_code_lines(_data_helpers_at, data_lines);
  }
}

void GurobiCodeGenerator::_insert_code_lines(std::size_t at,
                                             const std::vector<std::string>& lines) {
  gurobi_code_lines.insert(gurobi_code_lines.begin() + static_cast<std::ptrdiff_t>(at),
                           lines.begin(), lines.end());
  if (_helpers_at >= at) _helpers_at += lines.size();
  if (_data_helpers_at > at) _data_helpers_at += lines.size();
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
  ModelSize counts(size_limits, reach.model(),
                   [this](const Value& bound) { return _bound_text(bound); });
  _reach_check = &reach;
  _model_size = &counts;
  struct Forget {
    GurobiCodeGenerator& gen;
    ~Forget() {
      gen._reach_check = nullptr;
      gen._model_size = nullptr;
    }
  } forget{*this};

  _emit_prologue();
  _data_helpers_at = gurobi_code_lines.size();
  _generate_data_declarations(data_dict);
  _add_code_line("model = gp.Model('OPLModel')");
  _add_code_line("");
  // The helpers the model's lines call go here, once the script is written.
  _helpers_at = gurobi_code_lines.size();
  _generate_declarations(ast.at("declarations"));
  // An objective that holds a condition is written after every constraint, with the rows its
  // truth columns wait for.
  const Value& objective = ast.at("objective");
  const bool after_rows = _holds_variable_comparison(objective.get("expression"));
  // The statements' size is bounded once the columns are known; the objective's size and reads
  // are checked where the model states it, before the constraints.
  counts.plan(objective, ast.get("constraints", Value::list()));
  counts.objective(objective);
  reach.objective(objective);
  refuse_unwritable_forms_in_objective(reach.model(), objective);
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
