// generate_code: the script's prologue, its sections in order, and the optimisation and result
// epilogue.
#include "grb_emitter/grb_emitter.hpp"
#include "grb_emitter_python.hpp"
#include "shared_types/embedded_text.hpp"
#include "shared_types/script_text.hpp"

namespace zelmar::grb_emitter {

namespace {

// One level deeper for the lines of a block; back on every exit.
class Deeper {
 public:
  explicit Deeper(int& level, int steps = 1) : level_(level), steps_(steps) { level_ += steps_; }
  ~Deeper() { level_ -= steps_; }
  Deeper(const Deeper&) = delete;
  Deeper& operator=(const Deeper&) = delete;

 private:
  int& level_;
  int steps_;
};

}  // namespace

void GurobiCodeGenerator::_emit_prologue() {
  _add_code_line("import gurobipy as gp");
  _add_code_line("from gurobipy import GRB");
  _add_code_line("import itertools  # needed for multi-index forall");
  _add_code_line("import math  # for math.sqrt and friends");
  // A host binds results_container before the script runs; run on its own (an exported
  // script), the script binds it, as the SciPy script does, instead of failing at its last line
  // after the solve.
  _add_code_line("try:");
  {
    Deeper in(indent_level);
    _add_code_line("results_container");
  }
  _add_code_line("except NameError:");
  {
    Deeper in(indent_level);
    _add_code_line("results_container = {}");
  }
  _add_code_line("");
  _add_code_line("def _safe_get(container, key, default=0):");
  {
    Deeper in(indent_level);
    _add_code_line("try:");
    {
      Deeper body(indent_level);
      _add_code_line("return container[key]");
    }
    _add_code_line("except Exception:");
    {
      Deeper body(indent_level);
      _add_code_line("return default");
    }
  }
  _add_code_line("");
}

void GurobiCodeGenerator::_emit_epilogue() {
  _add_code_line("model.optimize()");
  // Presolve may only tell that a model is infeasible or unbounded; a solve without dual
  // reductions tells which.
  _add_code_line("if model.status == GRB.INF_OR_UNBD:");
  {
    Deeper in(indent_level);
    _add_code_line("model.setParam(GRB.Param.DualReductions, 0)");
    _add_code_line("model.optimize()");
  }
  _add_code_line("");
  _add_code_line("results = {}");
  _add_code_line("if model.status == GRB.OPTIMAL:");
  {
    Deeper in(indent_level);
    _add_code_line("print('Optimal solution found:')");
    _add_code_line("solution = {}");
    // Each column of the model is reported under its model name, built from its key by the
    // naming helpers (gurobipy is given a shortened ASCII name where the model's would not do);
    // only the script's own columns are reported under the name gurobipy holds.
    std::string declared = "_zm_names = _zm_model_names([";
    bool first = true;
    for (const auto& [model_name, text] : gurobi_var_map) {
      declared += (first ? "(" : ", (") + script_literal(model_name) + ", " + text.as_str() + ")";
      first = false;
    }
    _add_code_line(declared + "])");
    _add_code_line("for v in model.getVars():");
    {
      Deeper loop(indent_level);
      _add_code_line("_zm_name = _zm_names.get(v.index)");
      _add_code_line("if _zm_name is None:");
      {
        Deeper own(indent_level);
        _add_code_line("_zm_name = v.VarName");
      }
      _add_code_line("print(f'{_zm_name}: {v.X}')");
      _add_code_line("solution[_zm_name] = v.X");
    }
    _add_code_line("print(f'Objective value: {model.ObjVal}')");
    _add_code_line("results['solution'] = solution");
    _add_code_line("results['objective_value'] = model.ObjVal");
    _add_code_line("results['status'] = 'OPTIMAL'");
    _add_code_line("stats = {}");
    _add_code_line("try:");
    {
      Deeper guarded(indent_level);
      _add_code_line("stats['MIPGap'] = model.MIPGap");
    }
    _add_code_line("except AttributeError:");
    {
      Deeper guarded(indent_level);
      _add_code_line("stats['MIPGap'] = None");
    }
    _add_code_line("stats['Runtime'] = model.Runtime");
    _add_code_line("stats['NodeCount'] = model.NodeCount");
    _add_code_line("stats['IterCount'] = model.IterCount");
    _add_code_line("results['stats'] = stats");
  }
  // Every other outcome carries, as the SciPy script's do, a message and no objective value.
  struct Outcome {
    const char* test;
    const char* report;
    const char* status;
    const char* message;
  };
  static constexpr Outcome kOutcomes[] = {
      {"elif model.status == GRB.INF_OR_UNBD:", "print('Model is infeasible or unbounded')",
       "results['status'] = 'INF_OR_UNBD'",
       "results['message'] = 'The model is infeasible or unbounded.'"},
      {"elif model.status == GRB.INFEASIBLE:", "print('Model is infeasible')",
       "results['status'] = 'INFEASIBLE'", "results['message'] = 'The problem is infeasible.'"},
      {"elif model.status == GRB.UNBOUNDED:", "print('Model is unbounded')",
       "results['status'] = 'UNBOUNDED'", "results['message'] = 'The problem is unbounded.'"},
      {"elif model.status == GRB.ITERATION_LIMIT:", "print('Iteration limit reached')",
       "results['status'] = 'ITERATION_LIMIT'",
       "results['message'] = 'The iteration limit was reached.'"},
      {"else:", "print(f'Optimization ended with status {model.status}')",
       "results['status'] = 'ERROR'",
       "results['message'] = f'Gurobi ended the optimization with status {model.status}.'"},
  };
  for (const Outcome& outcome : kOutcomes) {
    _add_code_line(outcome.test);
    Deeper in(indent_level);
    _add_code_line(outcome.report);
    _add_code_line(outcome.status);
    _add_code_line(outcome.message);
    _add_code_line("results['objective_value'] = None");
  }
  _add_code_line("results_container['gurobi_output'] = results");
}

std::string GurobiCodeGenerator::generate_code() {
  _emit_prologue();
  _generate_data_declarations(data_dict);
  _add_code_line("model = gp.Model('OPLModel')");
  _add_code_line("");
  for (const std::string& line : text_lines(python::py_names)) _add_code_line(line);
  _add_code_line("");
  _generate_declarations(ast.at("declarations"));
  // Conditions in the objective take their margins from the bounds the rows imply, so an
  // objective that holds one is written after every constraint.
  const Value& objective = ast.at("objective");
  const bool after_rows = _holds_variable_comparison(objective.get("expression"));
  if (!after_rows) _generate_objective(objective);
  _collect_variable_bounds(ast.get("constraints", Value::list()));
  _generate_constraints(ast.at("constraints"));
  if (after_rows) {
    // Bounds implied by the rows are read afresh: every row is in place now.
    _ensure_logic_helpers();
    _add_code_line("_zmr_rows_seen[0] = 0");
    if (_pin_helpers_written) _add_code_line("_zmr_pin_seen[1] = 0");
    _generate_objective(objective);
  }
  _emit_epilogue();

  // The lines are joined as they are: every value is written as its Python literal where it is
  // emitted, so no rewriting of the whole text (which would reach into quoted strings) is needed.
  std::size_t size = 0;
  for (const std::string& line : gurobi_code_lines) size += line.size() + 1;
  std::string script;
  script.reserve(size);
  for (std::size_t i = 0; i < gurobi_code_lines.size(); ++i) {
    if (i) script += '\n';
    script += gurobi_code_lines[i];
  }
  return script;
}

}  // namespace zelmar::grb_emitter
