// generate_code: the whole script, from the imports to the result block.
#include <cmath>
#include <string_view>

#include "shared_types/large_stack.hpp"
#include "shared_types/pytext.hpp"
#include "sparse_emitter/big_blocks.hpp"
#include "sparse_emitter/lookup_caches.hpp"
#include "sparse_emitter/solver_block_text.hpp"
#include "sparse_emitter/sparse_emitter.hpp"

namespace zelmar::sparse_emitter {

namespace {

// Python's str.isspace for the characters a script line can start with.
bool is_space(char ch) {
  unsigned char b = static_cast<unsigned char>(ch);
  return b == ' ' || (b >= '\t' && b <= '\r') || (b >= 0x1c && b <= 0x1f);
}

bool stripped_starts_with(const std::string& line, std::string_view prefix) {
  std::size_t i = 0;
  while (i < line.size() && is_space(line[i])) ++i;
  return std::string_view(line).substr(i, prefix.size()) == prefix;
}

bool is_stale_column_line(const std::string& line) {
  // Most lines (comments, data) are told apart by their first character.
  const char first = line.empty() ? '\0' : line[0];
  if (first != 'v' && first != 'b' && first != 'i' && !is_space(first)) return false;
  return stripped_starts_with(line, "var_names = ") || stripped_starts_with(line, "bounds = ") ||
         stripped_starts_with(line, "integrality = ");
}

// One level deeper for the lifetime of the object.
class Deeper {
 public:
  explicit Deeper(int& level) : level_(level) { ++level_; }
  ~Deeper() { --level_; }
  Deeper(const Deeper&) = delete;
  Deeper& operator=(const Deeper&) = delete;

 private:
  int& level_;
};

std::string sense_text(const Value& ast) {
  const Value* objective = ast.as_dict().find(Value("objective"));
  if (!objective) return "minimize";
  if (!objective->is_dict())
    throw TypeError(std::string("the objective must be a dict, not ") + objective->type_name());
  Value type = objective->get("type", "minimize");
  return type.is_str() ? type.as_str() : py_str(type);
}

// float(value) as Python converts the value part of the objective.
double objective_constant(const Value& value) {
  if (value.is_number()) return value.as_float();
  if (value.is_str()) return py_float_of_text(value.as_str());
  throw TypeError(std::string("float() argument must be a string or a real number, not '") +
                  value.type_name() + "'");
}

}  // namespace

std::string SciPyCSCCodeGenerator::generate_code() {
  // Evaluating and printing recurse over expression trees, which a long explicit sum makes as
  // high as it has terms: the work runs on a stack sized for the compiler's depth limit.
  return with_large_stack([this] {
    FinalColumnLines final_lines(*this);
    _add_code_line("import numpy as np");
    _add_code_line("import time");
    _add_code_line("from scipy.optimize import linprog");
    _add_code_line("from scipy.sparse import csr_matrix");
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
    _add_code_line("sense = " + script_literal(Value(sense_text(ast))));
    _add_code_line("");

    _generate_data_declarations(data_dict);
    _add_code_line("");
    _add_code_line("# Build LP vectors/matrices");
    _build_variables();
    _build_objective();
    _build_constraints();
    // The copy of the objective vector that let the constraint build tell an unchanged objective
    // line is not read again; at millions of columns it is worth giving back before the script is
    // joined.
    {
      LookupCaches& caches = lookup_caches(*this);
      std::vector<double>().swap(caches.c_written);
      caches.c_line = static_cast<std::size_t>(-1);
    }

    if (var_names.empty())
      _emit_short_cut();
    else
      _emit_solver_block();

    std::size_t total = 0;
    for (const auto& line : scipy_code_lines) total += line.size() + 1;
    std::string script;
    script.reserve(total);
    advise_huge_pages(script.data(), script.capacity());
    // Each line is given back as soon as it is copied, so the buffer and the script are not
    // both held whole.
    for (std::size_t i = 0; i < scipy_code_lines.size(); ++i) {
      if (i) script += '\n';
      script += scipy_code_lines[i];
      std::string().swap(scipy_code_lines[i]);
    }
    scipy_code_lines.clear();
    return script;
  });
}

void SciPyCSCCodeGenerator::_emit_short_cut() {
  // With no columns every row reads 0 == rhs or 0 <= rhs.
  bool feasible = true;
  for (double v : b_eq)
    if (!(std::fabs(v) <= 1e-9)) feasible = false;
  for (double v : b_ub)
    if (!(v >= -1e-9)) feasible = false;

  std::string objective_line = "results['objective_value'] = None";
  if (feasible) {
    // The reported optimum is the objective's constant; a constant that cannot be computed is a
    // model error, never an optimum of 0.0.
    const Value& expression = ast.at("objective").at("expression");
    EvalResult r = _eval_expr(expression, Value::dict());
    double constant;
    try {
      constant = objective_constant(r.value);
    } catch (const PyError&) {
      throw SemanticError(
          "Semantic Error: Cannot compute the objective value of a model without decision "
          "variables: " +
          py_repr(r.value) + " is not a number");
    }
    objective_line = "results['objective_value'] = " + float_literal(constant);
  }

  _add_code_line("");
  _add_code_line("# No decision variables: short-circuit without linprog");
  _add_code_line("results = {}");
  _add_code_line(feasible ? "results['status'] = 'OPTIMAL'" : "results['status'] = 'INFEASIBLE'");
  _add_code_line(std::move(objective_line));
  _add_code_line("results['solution'] = {}");
  _add_code_line("results_container['scipy_output'] = results");
}

void SciPyCSCCodeGenerator::_emit_solver_block() {
  // Columns the tables do not cover yet are 0/1 columns.
  while (bounds.size() < var_names.size()) bounds.push_back(zero_one_bounds());
  if (integrality)
    while (integrality->size() < var_names.size()) integrality->push_back(1);
  std::vector<std::string> kept;
  kept.reserve(scipy_code_lines.size());
  for (std::string& line : scipy_code_lines)
    if (!is_stale_column_line(line)) kept.push_back(std::move(line));
  scipy_code_lines = std::move(kept);

  std::string line = "var_names = ";
  append_str_list(line, var_names);
  _add_code_line(std::move(line));
  line = "bounds = ";
  append_bounds_list(line, bounds);
  _add_code_line(std::move(line));
  bool any_integral = false;
  if (integrality) {
    line = "integrality = ";
    append_int_list(line, *integrality);
    _add_code_line(std::move(line));
    for (int flag : *integrality)
      if (flag != 0) any_integral = true;
  }

  const int base = indent_level;
  for (auto& [level, text] : solver_block_lines(results_varname, any_integral)) {
    indent_level = base + level;
    _add_code_line(std::move(text));
  }
  indent_level = base;
}

}  // namespace zelmar::sparse_emitter
