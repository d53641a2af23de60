// generate_code: the whole script, from the imports to the result block.
#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "program/lowered_program.hpp"
#include "shared_types/large_stack.hpp"
#include "shared_types/numeric_rules.hpp"
#include "shared_types/pytext.hpp"
#include "shared_types/utf8.hpp"
#include "sparse_emitter/big_blocks.hpp"
#include "sparse_emitter/code_line.hpp"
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

// Gives the columns the tables do not cover yet their 0/1 entries and drops the column lines
// written on the way, which the solver block writes anew. Whether some column is integral.
bool settle_column_tables(SciPyCSCCodeGenerator& gen) {
  while (gen.bounds.size() < gen.var_names.size()) gen.bounds.push_back(zero_one_bounds());
  if (gen.integrality)
    while (gen.integrality->size() < gen.var_names.size()) gen.integrality->push_back(1);
  std::vector<std::string> kept;
  kept.reserve(gen.scipy_code_lines.size());
  // The stand-ins of joined lines are empty, never stale: they move up with the lines kept.
  std::vector<LookupCaches::JoinedLine>& joined = lookup_caches(gen).joined_lines;
  std::size_t next_joined = 0;
  for (std::size_t at = 0; at < gen.scipy_code_lines.size(); ++at) {
    std::string& line = gen.scipy_code_lines[at];
    if (next_joined < joined.size() && joined[next_joined].at == at)
      joined[next_joined++].at = kept.size();
    else if (is_stale_column_line(line))
      continue;
    kept.push_back(std::move(line));
  }
  gen.scipy_code_lines = std::move(kept);
  if (gen.integrality)
    for (int flag : *gen.integrality)
      if (flag != 0) return true;
  return false;
}

// A column line of the solver block: its head, the writer of its list, and at least its length.
struct ColumnLine {
  const char* head;
  std::function<void(std::string&)> write;
  std::size_t room;
};

std::vector<ColumnLine> column_lines(SciPyCSCCodeGenerator& gen) {
  std::vector<ColumnLine> lines;
  std::size_t names = 16;
  for (const std::string& name : gen.var_names) names += name.size() + 4;
  lines.push_back(
      {"var_names = ", [&gen](std::string& out) { append_str_list(out, gen.var_names); }, names});
  // Room is only reserved, never touched until written: an ample guess costs nothing.
  lines.push_back({"bounds = ", [&gen](std::string& out) { append_bounds_list(out, gen.bounds); },
                   16 + gen.bounds.size() * 64});
  if (gen.integrality)
    lines.push_back(
        {"integrality = ", [&gen](std::string& out) { append_int_list(out, *gen.integrality); },
         16 + gen.integrality->size() * 13});
  return lines;
}

// Every line joined with "\n", each line given back as soon as it is copied (so the buffer and
// the script are not both held whole) and each joined line written in its place, with `extra`
// more bytes of room.
std::string join_lines(std::vector<std::string>& lines,
                       std::vector<LookupCaches::JoinedLine>& joined, std::size_t extra) {
  std::size_t total = extra;
  for (const auto& line : lines) total += line.size() + 1;
  for (const auto& line : joined) total += line.room;
  std::string script;
  script.reserve(total);
  advise_huge_pages(script.data(), script.capacity());
  std::size_t next_joined = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i) script += '\n';
    if (next_joined < joined.size() && joined[next_joined].at == i) {
      joined[next_joined++].write(script);
      continue;
    }
    script += lines[i];
    std::string().swap(lines[i]);
  }
  lines.clear();
  joined.clear();
  return script;
}

// The block after the column lines: the definitions the solver block calls, the solver and result
// block and the checks after the solve.
SolverBlock block_after_columns(const SciPyCSCCodeGenerator& gen, bool any_integral) {
  SolverBlock solver = solver_block(gen.results_varname, any_integral);
  std::vector<bool> written;
  SolverBlock block;
  block.lines = solver_block_helper_lines(solver.calls, written);
  block.solution_loop = block.lines.size() + solver.solution_loop;
  for (SolverBlockLine& line : solver.lines) block.lines.push_back(std::move(line));
  for (SolverBlockLine& line : checks_after_solve_lines(gen, any_integral, written))
    block.lines.push_back(std::move(line));
  return block;
}

// One side of a column's bounds as linprog reads it (None: the open side, -inf or +inf); false for
// a side of another kind, whose reading is left to the script.
bool bound_side_value(const BoundSide& side, double open, double& out) {
  switch (side.kind()) {
    case Kind::None:
      out = open;
      return true;
    case Kind::Bool:
    case Kind::Int:
    case Kind::Float:
      out = side.as_float();
      return true;
    default:
      return false;
  }
}

// The program the script solves, from the settled column tables and the vectors the sections left
// (the triplets are in `program` already); false when some part has no exact form as data (a
// bound of another kind, a name that is not strict UTF-8): such a script is only run as written.
bool fill_program(SciPyCSCCodeGenerator& gen, LoweredProgram& program, bool any_integral) {
  program.sense = sense_text(gen.ast);
  program.offset = gen.obj_const_offset;
  program.mixed_integer = any_integral;
  program.integrality = gen.integrality ? *gen.integrality : std::vector<int>();
  const std::size_t n = gen.var_names.size();
  program.col_lower.resize(n);
  program.col_upper.resize(n);
  for (std::size_t k = 0; k < n; ++k) {
    if (!bound_side_value(gen.bounds[k].lower, -HUGE_VAL, program.col_lower[k]) ||
        !bound_side_value(gen.bounds[k].upper, HUGE_VAL, program.col_upper[k]))
      return false;
  }
  if (!utf8_valid(program.sense)) return false;
  for (const std::string& name : gen.var_names)
    if (!utf8_valid(name)) return false;
  return true;
}

// The script of a program with columns: the buffered lines, then the column lines and the solver
// block as _emit_solver_block writes them, the long column lists written straight into the
// script rather than made as lines of their own first. The program's lists (the objective and the
// triplets) are printed from `program`; `kept` says whether it holds the whole program instead.
std::string script_with_solver_block(SciPyCSCCodeGenerator& gen, LoweredProgram& program,
                                     bool& kept) {
  const bool any_integral = settle_column_tables(gen);
  const int base = gen.indent_level;
  // The vector moves: nothing reads the generator's copy after this, and at millions of columns
  // a second one is tens of megabytes more at the script's peak.
  program.col_cost = std::move(gen.c);
  gen.c.clear();
  kept = gen.program_as_data && fill_program(gen, program, any_integral);
  {
    SolverBlock solver = block_after_columns(gen, any_integral);
    for (std::size_t at = 0; at < solver.lines.size(); ++at) {
      SolverBlockLine& line = solver.lines[at];
      // The runner fills the solution of a program sent as data in one call where the script's
      // loop and its print stand.
      if (kept && at >= solver.solution_loop && at < solver.solution_loop + kSolutionLoopLines) {
        if (at != solver.solution_loop) continue;
        line.text = std::string(zelmar::program::kFillSolutionCall);
      }
      program.block += code_line_text(base + line.level, std::move(line.text));
      program.block += '\n';
    }
  }
  // A runner that solves the program at once needs no text; a program with a part that has no
  // exact form as data is written as text all the same.
  if (kept) {
    program.col_names = std::move(gen.var_names);
    gen.var_names.clear();
    return std::string();
  }
  const std::vector<ColumnLine> columns = column_lines(gen);
  std::size_t extra = program.block.size();
  for (const ColumnLine& line : columns)
    extra += line.room + 4 * static_cast<std::size_t>(base > 0 ? base : 0) + 1;
  const bool any_line = !gen.scipy_code_lines.empty();
  std::string script = join_lines(gen.scipy_code_lines, lookup_caches(gen).joined_lines, extra);
  bool first = !any_line;
  for (const ColumnLine& line : columns) {
    if (!first) script += '\n';
    first = false;
    const std::size_t at = script.size();
    script += line.head;
    line.write(script);
    // The text the line buffer would hold: indented, breaking characters escaped.
    if (base > 0 || has_line_breaking_char(std::string_view(script).substr(at))) {
      std::string text = script.substr(at);
      script.resize(at);
      script += code_line_text(base, std::move(text));
    }
  }
  script += '\n';
  script.append(program.block, 0, program.block.size() - 1);
  return script;
}

}  // namespace

std::string SciPyCSCCodeGenerator::generate_code() {
  // Evaluating and printing recurse over expression trees, which a long explicit sum makes as
  // high as it has terms: the work runs on a stack sized for the compiler's depth limit.
  return with_large_stack([this] {
    FinalColumnLines final_lines(*this);
    // The program's lists are kept here while the sections run (the constraint build moves its
    // triplets in) and printed from here when the script is joined.
    lowered.emplace();
    {
      LookupCaches& caches = lookup_caches(*this);
      caches.joined_lines.clear();
      caches.c_joined = false;
    }
    const int base = indent_level;
    for (SolverBlockLine& line : prologue_lines()) {
      indent_level = base + line.level;
      _add_code_line(std::move(line.text));
    }
    indent_level = base;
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

    if (!var_names.empty()) {
      // Nothing looks a column up by name any more: at millions of columns the index is a few
      // hundred megabytes better given back before the script is joined.
      var_indices = VarIndices();
      bool kept = false;
      std::string script = script_with_solver_block(*this, *lowered, kept);
      if (!kept) lowered.reset();
      return script;
    }
    // A program without columns is settled without a solve: the script alone says what it does.
    lowered.reset();
    _emit_short_cut();
    return join_lines(scipy_code_lines, lookup_caches(*this).joined_lines, 0);
  });
}

void SciPyCSCCodeGenerator::_emit_short_cut() {
  // With no columns every row reads 0 == rhs or 0 <= rhs, each held within rounding noise.
  bool feasible = true;
  for (double v : b_eq)
    if (!(std::fabs(v) <= rules::EMPTY_ROW_TOLERANCE)) feasible = false;
  for (double v : b_ub)
    if (!(v >= -rules::EMPTY_ROW_TOLERANCE)) feasible = false;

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
  const bool any_integral = settle_column_tables(*this);
  for (const ColumnLine& column_line : column_lines(*this)) {
    std::string line = column_line.head;
    column_line.write(line);
    _add_code_line(std::move(line));
  }
  const int base = indent_level;
  for (auto& [level, text] : block_after_columns(*this, any_integral).lines) {
    indent_level = base + level;
    _add_code_line(std::move(text));
  }
  indent_level = base;
}

}  // namespace zelmar::sparse_emitter
