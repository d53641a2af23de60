// Python lines shared by the checks that follow the solver block (assumed_bound_check.cpp,
// integrality_check.cpp): a failed result, a kept optimum, the test of a point at whole values
// of its integer columns, and the nodes of their branch and bound.
#pragma once

#include <string>
#include <vector>

#include "sparse_emitter/solver_block_text.hpp"

namespace zelmar::sparse_emitter {

// Python text: whether `value` (a name) beats `bar` (a name or None) by more than rounding.
std::string beats(const std::string& value, const std::string& bar);

// Lines that leave the result `R` as a failed solve with status `status` and the Python text
// `message`, at `level`, and return.
void fail_lines(std::vector<SolverBlockLine>& lines, int level, const std::string& R,
                const std::string& status, const std::string& message);

// Lines that print and keep the optimum `best` (a linprog result) at level 1, under the Python
// text `heading`; its message gains ' (' + note + `tail` + ')', `note` being a Python name bound
// before and `tail` Python text.
void optimum_lines(std::vector<SolverBlockLine>& lines, const std::string& R,
                   const std::string& best, const std::string& heading, const std::string& tail);

// Lines at `level` that bind `ints`, `cont`, `be`, `slipped(point, keep)`,
// `infeasible(relaxation, program)`, `node_bounds(node)` and `branches(node, j, point)`.
// - `slipped` gives None where no inequality row of `keep` (and no equality) breaks with all
//   integer columns rounded, else the integer columns whose slip from their whole values in
//   `point` moves the broken rows, 0/1 columns first, each kind by how far. The tolerance is
//   HiGHS's for rows (1e-7) over the continuous terms, and rounding over all.
// - `infeasible` tells whether an LP relaxation is infeasible, checked by a solve without the
//   objective.
// - A node maps columns to the (lo, hi) it holds them to: `node_bounds` gives its bounds,
//   `branches` its children that hold column j below, above and at its rounded value (the last
//   to be searched first).
// `b` must hold b_ub.
std::vector<SolverBlockLine> whole_value_lines(int level);

// Lines at `level` that solve the node's `program` (linprog keywords) as a mixed-integer problem
// into `again`, an unbounded answer (or "unbounded or infeasible") decided by a solve without the
// objective, whose point is bound to `point` (else the optimum's); an infeasible answer with
// HiGHS's presolve is checked by a solve without it.
std::vector<SolverBlockLine> node_solve_lines(int level);

}  // namespace zelmar::sparse_emitter
