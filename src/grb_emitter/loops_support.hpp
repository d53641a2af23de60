// Helpers shared by the loop, sum and comparison emitters of the Gurobi back end.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "grb_emitter/grb_emitter.hpp"

namespace zelmar::grb_emitter {

// The name of a loop variable (an iterator's "iterator"); TypeError unless it is a text.
std::string loop_variable_name(const Value& name);

// Sets `name` to `range_text` in the active loop ranges: an existing name keeps its place and
// takes the new text, a new one goes last.
void set_active_range(std::vector<std::pair<std::string, std::string>>& ranges,
                      const std::string& name, const std::string& range_text);

// The node with every enclosing "parenthesized_expression" removed (none when a wrapper has no
// expression).
Value unwrap_parens(Value node);

// Whether `node` is a comparison with one of ">=", "<=", "==", ">", "<" ("binop" or
// "constraint"); "!=" is none of them.
bool is_comparison_node(const Value& node);

// Whether any name or indexed name anywhere inside `node` (whatever the node types around it)
// refers to a declared decision variable. Conservative on purpose: a text is treated as data,
// and written where Python decides its value, only when it holds no decision variable at all.
bool mentions_decision_variable(GurobiCodeGenerator& gen, const Value& node);

// The script text of the iterable of one loop domain (a range node). `loop_kind` names the loop
// in the message for an unsupported range type ("forall" or "sum").
std::string loop_domain_text(GurobiCodeGenerator& gen, const Value& rng,
                             const GurobiCodeGenerator::Iterators& current_iterators,
                             const std::string& loop_kind);

}  // namespace zelmar::grb_emitter
