// Whether a script checks its mixed-integer optimum at whole values (python/integrality_check.py
// says how and why), and the lines that do.
#include <string>
#include <vector>

#include "shared_types/numeric_rules.hpp"
#include "sparse_emitter/script_python.hpp"
#include "sparse_emitter/sparse_emitter.hpp"
#include "sparse_emitter_python.hpp"

namespace zelmar::sparse_emitter {

namespace {

// HiGHS takes an integer column within 1e-6 of a whole value for whole: beside a coefficient of
// 1e5 or more that moves a row by a tenth of a unit.
constexpr double kRiskyCoefficient = rules::INTEGRALITY_CHECK_COEFFICIENT;

}  // namespace

std::vector<SolverBlockLine> integrality_check_lines(const SciPyCSCCodeGenerator& gen,
                                                     bool any_integral) {
  // Models whose conditions rest on an assumed bound get the search over those instead.
  if (!any_integral || gen._largest_row_coefficient < kRiskyCoefficient ||
      !gen._assumed_big_m_rows.empty())
    return {};
  const std::vector<PythonPiece> pieces = {
      {"whole_values", python::py_whole_values},
      {"node_solve", python::py_node_solve},
  };
  return python_lines(python::py_integrality_check, pieces,
                      {{kResultsIdentifier, gen.results_varname}});
}

}  // namespace zelmar::sparse_emitter
