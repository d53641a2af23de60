// forall blocks of the Gurobi script: loop headers, index guards, the body's constraints with
// their names and labels, and the loop state that nested emitters read.
//
// The loops are loops of the script: the body is written once, over the loop variables, and the
// script repeats it. A loop variable is bound under its script name, and the Iterators handed to
// the body map its model name to that script name.
//
// Several iterators whose domains are independent share one header over itertools.product. When
// a later domain reads an earlier loop variable of the same block (j in i+1..n), the product would
// evaluate that domain before i is bound; such a block is written as one nested `for` per
// iterator instead, in iterator order, so each domain is evaluated under the variables before it.
#include <algorithm>
#include <optional>
#include <set>

#include "grb_emitter/grb_emitter.hpp"
#include "grb_emitter/loops_support.hpp"
#include "shared_types/pytext.hpp"
#include "shared_types/script_text.hpp"

namespace zelmar::grb_emitter {

namespace {

// Whether the expression tree `node` reads one of `names` as a plain name.
bool mentions_name(const Value& node, const std::set<std::string>& names) {
  if (node.is_dict()) {
    if (node.get("type") == Value("name")) {
      const Value v = node.get("value");
      if (v.is_str() && names.count(v.as_str())) return true;
    }
    for (const auto& [key, child] : node.as_dict())
      if (mentions_name(child, names)) return true;
    return false;
  }
  if (node.is_sequence()) {
    for (const Value& child : node.items())
      if (mentions_name(child, names)) return true;
  }
  return false;
}

// Whether some iterator's domain reads a loop variable of an earlier iterator of the same list.
bool has_dependent_domain(const Value& iterators) {
  std::set<std::string> earlier;
  for (const Value& it : iterators.items()) {
    if (!earlier.empty() && mentions_name(it.at("range"), earlier)) return true;
    const Value& name = it.at("iterator");
    if (name.is_str()) earlier.insert(name.as_str());
  }
  return false;
}

// CPython compiles at most 20 nested loops in one function or module body ("too many statically
// nested blocks"). A forall that would open more than this many is written as the body of a
// function of its own, defined and called where the loop stands: the function's loops count
// from none, and it reads the enclosing loop variables as it reads every other name (globals at
// module level, closures inside another such function). Names the body binds stay its own.
constexpr int kMaxLoopBlocks = 18;
// Python reads at most 100 levels of indentation.
constexpr int kMaxIndentLevel = 90;

// The header of a block of dependent domains that would open more loops than a function holds:
// one loop over a generator of the whole tuples, whose clauses bind each variable in turn.
std::string dependent_tuples_header(const std::vector<std::string>& names,
                                    const std::vector<std::string>& ranges) {
  std::string tuple;
  std::string clauses;
  for (std::size_t k = 0; k < names.size(); ++k) {
    if (k) tuple += ", ";
    tuple += names[k];
    clauses += " for " + names[k] + " in " + ranges[k];
  }
  return "for " + tuple + " in ((" + tuple + ")" + clauses + "):";
}

}  // namespace

std::pair<std::vector<std::string>, std::vector<std::string>>
GurobiCodeGenerator::_extract_forall_loops(const Value& iterators,
                                           const Iterators& current_iterators) {
  std::vector<std::string> loop_vars;
  std::vector<std::string> loop_ranges;
  // Each domain sees the loop variables of the enclosing blocks and of the iterators before it,
  // so a dependent domain names the script's loop variable.
  Iterators scope = current_iterators;
  for (const Value& it : iterators.items()) {
    const std::string name = loop_variable_name(it.at("iterator"));
    const Value& rng = it.at("range");
    loop_ranges.push_back(_forall_range_expr(rng, scope));
    loop_vars.push_back(name);
    scope.set(Value(name), Value(script_name(name)));
  }
  return {std::move(loop_vars), std::move(loop_ranges)};
}

std::string GurobiCodeGenerator::_construct_loop_header(
    const std::vector<std::string>& loop_vars, const std::vector<std::string>& loop_ranges) {
  if (loop_vars.empty() || loop_vars.size() != loop_ranges.size())
    throw ValueError("A loop needs at least one iterator, each with its domain.");
  if (loop_vars.size() == 1)
    return "for " + script_name(loop_vars[0]) + " in " + loop_ranges[0] + ":";
  _add_code_line("import itertools  # needed for multi-index forall");
  std::string header = "for ";
  for (std::size_t k = 0; k < loop_vars.size(); ++k) {
    if (k) header += ", ";
    header += script_name(loop_vars[k]);
  }
  header += " in itertools.product(";
  for (std::size_t k = 0; k < loop_ranges.size(); ++k) {
    if (k) header += ", ";
    header += loop_ranges[k];
  }
  header += "):";
  return header;
}

void GurobiCodeGenerator::_constraint_forall_constraint(const Value& constraint_node,
                                                        const std::string& constr_name_prefix,
                                                        const Iterators& current_iterators) {
  const Value& iterators = constraint_node.at("iterators");
  const Value index_constraint = constraint_node.get("index_constraint");
  if (!iterators.is_sequence() || iterators.size() == 0)
    throw ValueError("Forall constraint node has no iterators.");
  auto [loop_vars, loop_ranges] = _extract_forall_loops(iterators, current_iterators);

  // Everything this block changes on the generator comes back on every exit: a failing body
  // ends the generation with its error, and no half-written state outlives it.
  const int previous_indent = indent_level;
  const auto previous_active_ranges = _active_iterator_ranges;
  const int previous_materialized_loop_depth = _materialized_loop_depth;
  struct Restore {
    GurobiCodeGenerator& gen;
    int indent;
    std::vector<std::pair<std::string, std::string>> ranges;
    int depth;
    ~Restore() {
      gen.indent_level = indent;
      gen._active_iterator_ranges = std::move(ranges);
      gen._materialized_loop_depth = depth;
    }
  } restore{*this, previous_indent, previous_active_ranges, previous_materialized_loop_depth};

  const int outer_blocks = _open_loop_blocks;
  struct RestoreBlocks {
    int& open;
    int value;
    ~RestoreBlocks() { open = value; }
  } restore_blocks{_open_loop_blocks, outer_blocks};
  const bool dependent = loop_vars.size() > 1 && has_dependent_domain(iterators);
  const bool nested_headers = dependent && loop_vars.size() <= kMaxLoopBlocks;
  const int blocks = nested_headers ? static_cast<int>(loop_vars.size()) : 1;
  const int outer_indent = indent_level;
  std::optional<std::string> nest_function;
  if (_open_loop_blocks + blocks > kMaxLoopBlocks) {
    nest_function = "_zm_nest_" + std::to_string(++_nest_function_counter);
    _add_code_line("def " + *nest_function + "():");
    ++indent_level;
    _open_loop_blocks = 0;
  }
  // The loops, an index guard and a row of the body.
  if (indent_level + blocks + 2 > kMaxIndentLevel)
    throw ValueError("The forall blocks nest too deeply for a Python script: more than " +
                     std::to_string(kMaxIndentLevel) +
                     " levels of loops and index conditions, counting each dependent iterator.");
  _open_loop_blocks += blocks;
  if (nested_headers) {
    for (std::size_t k = 0; k < loop_vars.size(); ++k) {
      _add_code_line(_construct_loop_header({loop_vars[k]}, {loop_ranges[k]}));
      ++indent_level;
    }
  } else if (dependent) {
    std::vector<std::string> names;
    for (const std::string& v : loop_vars) names.push_back(script_name(v));
    _add_code_line(dependent_tuples_header(names, loop_ranges));
    ++indent_level;
  } else {
    _add_code_line(_construct_loop_header(loop_vars, loop_ranges));
    ++indent_level;
  }

  Iterators new_iterators = current_iterators;
  for (const std::string& v : loop_vars) new_iterators.set(Value(v), Value(script_name(v)));
  for (std::size_t k = 0; k < loop_vars.size(); ++k)
    set_active_range(_active_iterator_ranges, loop_vars[k], loop_ranges[k]);

  if (!index_constraint.is_none()) {
    const std::string cond_str = _emit_index_condition(index_constraint, new_iterators);
    _add_code_line("if " + cond_str + ":");
    ++indent_level;
  }
  _materialized_loop_depth = previous_materialized_loop_depth + 1;
  const std::size_t body_start = gurobi_code_lines.size();
  _emit_forall_inner_constraints(constraint_node, constr_name_prefix, loop_vars, new_iterators);
  // An empty body (an empty constraint list, or only the comments of constraints that ask
  // nothing) still has to be a statement of the loop.
  const bool has_statement =
      std::any_of(gurobi_code_lines.begin() + static_cast<std::ptrdiff_t>(body_start),
                  gurobi_code_lines.end(), [](const std::string& line) {
                    const std::size_t at = line.find_first_not_of(' ');
                    return at != std::string::npos && line[at] != '#';
                  });
  if (!has_statement) _add_code_line("pass");
  if (nest_function) {
    indent_level = outer_indent;
    _add_code_line(*nest_function + "()");
  }
}

void GurobiCodeGenerator::_emit_forall_inner_constraints(const Value& constraint_node,
                                                         const std::string& constr_name_prefix,
                                                         const std::vector<std::string>& loop_vars,
                                                         const Iterators& new_iterators) {
  std::string joined;
  for (std::size_t k = 0; k < loop_vars.size(); ++k) {
    if (k) joined += "_";
    joined += loop_vars[k];
  }
  const std::string body_prefix = constr_name_prefix + "_" + joined;

  // One inner constraint under its own label context: a label_template of the node names what
  // it emits, and whatever was in force before comes back afterwards, also on failure.
  auto with_label_context = [&](const Value& child_node, const std::string& prefix) {
    const std::optional<std::string> previous = _active_label_name_expr;
    struct Restore {
      GurobiCodeGenerator& gen;
      std::optional<std::string> value;
      ~Restore() { gen._active_label_name_expr = std::move(value); }
    } restore{*this, previous};
    if (child_node.is_dict() && child_node.has("label_template"))
      _active_label_name_expr = _compute_label_expr(child_node.at("label_template"));
    _generate_single_constraint(child_node, prefix, new_iterators);
  };

  if (constraint_node.has("constraint")) {
    with_label_context(constraint_node.at("constraint"), body_prefix);
    return;
  }
  if (constraint_node.has("constraints")) {
    const Value& children = constraint_node.at("constraints");
    if (!children.is_sequence())
      throw TypeError(std::string("'constraints' of a forall must be a list, not ") +
                      children.type_name());
    std::size_t i = 0;
    for (const Value& child : children.items())
      with_label_context(child, body_prefix + "_" + std::to_string(i++));
    return;
  }
  throw ValueError("Forall constraint node missing 'constraint' or 'constraints' key.");
}

std::pair<std::vector<std::string>, std::vector<std::string>>
GurobiCodeGenerator::_active_scope_iterators(const Iterators& current_iterators,
                                             const std::vector<std::string>& local_loop_vars) {
  std::vector<std::string> scope_vars;
  std::vector<std::string> scope_ranges;
  for (const auto& [name, range_text] : _active_iterator_ranges) {
    bool local = false;
    for (const std::string& v : local_loop_vars) local = local || v == name;
    if (local || !current_iterators.contains(Value(name))) continue;
    scope_vars.push_back(name);
    scope_ranges.push_back(range_text);
  }
  return {std::move(scope_vars), std::move(scope_ranges)};
}

std::string GurobiCodeGenerator::_format_scope_key_expr(const std::vector<std::string>& scope_vars,
                                                        const Iterators& current_iterators) {
  std::vector<std::string> parts;
  for (const std::string& v : scope_vars) {
    const Value* text = current_iterators.find(Value(v));
    parts.push_back(text ? py_str(*text) : v);
  }
  if (parts.size() == 1) return "(" + parts[0] + ",)";
  std::string key = "(";
  for (std::size_t k = 0; k < parts.size(); ++k) {
    if (k) key += ", ";
    key += parts[k];
  }
  return key + ")";
}

}  // namespace zelmar::grb_emitter
