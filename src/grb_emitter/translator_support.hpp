// Pieces of script text shared by the expression translator's files.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "grb_emitter/grb_emitter.hpp"

namespace zelmar::grb_emitter::translator {

// The script text of a number, or of a translation result (text unchanged; a number in
// Python's number text, infinite and NaN floats as float('inf') and the like).
std::string number_text(const Value& v);

// The script text of a model identifier in an expression: a loop variable's text from
// `current_iterators`, a decision variable's gurobi_var_map text, otherwise its script name.
std::string identifier_text(const GurobiCodeGenerator& gen, const Value& identifier,
                            const IteratorMap& current_iterators);

// The name of a node's type for messages and dispatch: a text unchanged, any other value in its
// text form (None for none).
std::string type_text(const Value& type);

// The tuple a "tuple_literal" node writes: booleans as True and False, nested tuples as tuples,
// other element nodes through the dispatch, plain values as literals; "(a,)" for one element.
std::string tuple_literal_text(GurobiCodeGenerator& gen, const Value& tuple_node,
                               const IteratorMap& current_iterators, bool symbolic);

// Whether `op` is one of the operators an expression may carry (+ - * / == != < <= > >=).
bool is_known_operator(const Value& op);
// `op` as text when it is a known operator; ValueError naming it otherwise.
const std::string& checked_operator(const Value& op);

// The semantic error for a construct that would be evaluated by Python's truth test (or by a
// numeric function) on a decision variable instead of being stated as a constraint.
[[noreturn]] void refuse_over_decision_variables(const std::string& construct);

// A chain of one connective over data, `node` ("and" or "or") with the operands along its left
// side, as one Python expression: "((a) and (b) and (c))", each operand's text from `operand`. A
// chain of any length nests no deeper than one operand does (Python's parser allows 200 levels
// of parentheses).
std::string connective_chain(const Value& node, const char* word,
                             const std::function<std::string(const Value&)>& operand);

}  // namespace zelmar::grb_emitter::translator
