// The texts by which both back ends refuse a model they cannot state as written (an index outside
// the declared domain of an array or a decision variable, a divisor of zero, a strict comparison
// without an exact form): one wording, written once, for both.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "shared_types/value.hpp"

namespace zelmar::refusal_text {

// "0 not in [1..4]": an index outside a range dimension.
std::string outside_range(const Value& index, std::int64_t lo, std::int64_t hi);
// "q not in S": an index that is no element of the set dimension S.
std::string outside_set(const Value& index, const Value& set_name);
// "Index [0, 3] for 'd' is out of declared domain (0 not in [1..4])": the index values as the
// model reads them and what is wrong with them, joined by "; ".
std::string out_of_domain(const std::string& name, const std::vector<Value>& indices,
                          const std::vector<std::string>& details);
// "Not found: tuple-indexed variable or parameter 'f[('x', 'z')]'": a tuple that is no element of
// the set of tuples an array or a decision variable is declared over.
std::string tuple_key_not_found(const std::string& name, const Value& key);
// A divisor that is no number the rows can be divided by.
inline constexpr const char* kDivisionByZero = "Division by zero";
// Divisors of smaller magnitude are refused as zero.
inline constexpr double kZeroDivisor = 1e-12;
// "Semantic Error: Unsupported nonlinear term type: variable * variable": a product of two factors
// that both read decision variables (kVariableProduct), or a division by one
// (kDivisionByVariable), where the model needs a linear form.
std::string nonlinear_term(const std::string& kind);
inline constexpr const char* kVariableProduct = "variable * variable";
inline constexpr const char* kDivisionByVariable = "division by variable";
// "Coefficient out of range: constraint 2 gives column 'x' the coefficient nan (a number beyond
// the floating-point range, ...)": data that gives a column no finite coefficient; `where` names
// the statement ("the objective", "constraint 1 (c: forall(i in 1..2))").
std::string coefficient_out_of_range(const std::string& where, const std::string& column,
                                     double value);
// "Semantic Error: Strict comparison '<' over continuous variables ...; use '<='": `op` is "<" or
// ">", a comparison that has no exact linear form as written.
std::string strict_comparison(const std::string& op);

}  // namespace zelmar::refusal_text
