// The program a generated SciPy script solves, as plain data: what the script's lists hold once
// Python has read them, in the terms of HiGHS's own HighsLp (objective sense and constant, cost,
// column bounds with infinities for open sides, integrality, names, the constraint matrix as
// triplets and the row sides), beside the lines of the solver and result block that the script
// runs on it. A runner that has the value need not read the script: it hands these arrays to
// linprog and runs the same block. The value sits below both the back end that writes it and the
// solve runner that reads it, so neither includes the other.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zelmar::program {

// Rows of one kind (A_eq x == b_eq, or A_ub x <= b_ub) as COO triplets, in the order the script
// lists them, and the side of each row.
struct LoweredRows {
  std::vector<std::int64_t> row_index;
  std::vector<std::int64_t> col_index;
  std::vector<double> value;
  std::vector<double> side;
  std::size_t num_row() const { return side.size(); }
};

struct LoweredProgram {
  // The script's `sense` text ("minimize" or "maximize"); the cost is already negated for
  // "maximize", as the script's `c` is.
  std::string sense;
  // The script's `c` and `objective_offset`.
  std::vector<double> col_cost;
  double offset = 0.0;
  // Each column's bounds as linprog reads the script's `bounds` (a None side as -inf or +inf).
  std::vector<double> col_lower;
  std::vector<double> col_upper;
  // The script's `integrality` (1 integer, 0 continuous); empty when the script has none.
  std::vector<int> integrality;
  // Whether the solver block takes the mixed-integer form of the call.
  bool mixed_integer = false;
  // The script's `var_names`.
  std::vector<std::string> col_names;
  LoweredRows eq;
  LoweredRows ub;
  // The solver and result block and the lines after it, as the script has them after its column
  // lines (indented, each ended by a line feed). Where the program is sent as data, but for the
  // loop that fills `solution` from `res.x` and the print of the columns away from 0 after it: in
  // their place stands kFillSolutionCall, which the runner defines to fill it without a Python
  // loop over the vector (a big model has millions of columns, and such a loop would cost
  // seconds) and to print through the block's own print_point, as the script does.
  std::string block;

  std::size_t num_col() const { return col_cost.size(); }
};

// The line of the block that fills the solution (see LoweredProgram::block).
inline constexpr std::string_view kFillSolutionCall =
    "__zelmar_fill_solution__(solution, var_names, res, print_point)";

}  // namespace zelmar::program
