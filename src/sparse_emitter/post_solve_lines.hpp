// Python lines shared by the checks that follow the solver block (assumed_bound_check.cpp,
// integrality_check.cpp): a failed result, a kept optimum and the test of a point at whole values
// of its integer columns.
#pragma once

#include <string>
#include <vector>

#include "sparse_emitter/solver_block_text.hpp"

namespace zelmar::sparse_emitter {

// Lines that leave the result `R` as a failed solve with status `status` and the Python text
// `message`, at `level`, and return.
void fail_lines(std::vector<SolverBlockLine>& lines, int level, const std::string& R,
                const std::string& status, const std::string& message);

// Lines that print and keep the optimum `best` (a linprog result) at level 1, under the Python
// text `heading`; its message gains ' (' + note + `tail` + ')', `note` being a Python name bound
// before and `tail` Python text.
void optimum_lines(std::vector<SolverBlockLine>& lines, const std::string& R,
                   const std::string& best, const std::string& heading, const std::string& tail);

// Lines at `level` that bind `ints`, `cont`, `be` and `slipped(point, keep)`: the 0/1 columns that
// stand off their whole values in `point` where one of the inequality rows `keep` (and every
// equality) breaks with all integer columns rounded, None where none does. `b` must hold b_ub.
// The tolerance is HiGHS's for rows (1e-7) over the continuous terms, and rounding over all.
std::vector<SolverBlockLine> whole_value_lines(int level);

}  // namespace zelmar::sparse_emitter
