// Whether a script checks its mixed-integer optimum at whole values (python/integrality_check.py
// says how and why), and the lines that do.
#include <string>
#include <string_view>
#include <vector>

#include "shared_types/pytext.hpp"
#include "sparse_emitter/script_python.hpp"
#include "sparse_emitter/sparse_emitter.hpp"
#include "sparse_emitter_python.hpp"

namespace zelmar::sparse_emitter {

std::vector<SolverBlockLine> integrality_check_lines(const SciPyCSCCodeGenerator& gen,
                                                     bool any_integral) {
  // Every mixed-integer optimum is checked: beside a coefficient of 1e5 or more a column within
  // HiGHS's integrality tolerance moves a row by a tenth, and beside coefficients of mixed
  // magnitude HiGHS's tolerance on the rows it scales lets a row break at whole values. Models
  // whose conditions rest on an assumed bound get the search over those instead.
  if (!any_integral || !gen._assumed_big_m_rows.empty()) return {};
  // The big-M rows whose M may swallow their condition's steps, as (row, 0/1 column, its value
  // where the row states the condition, the condition's threshold then); a model without any
  // carries none of their lines.
  std::string ties = "[";
  for (const auto& tie : gen._tie_rows) {
    if (ties.size() > 1) ties += ", ";
    ties += "(" + std::to_string(tie.row) + ", " + std::to_string(tie.column) + ", " +
            std::to_string(tie.value) + ", " + py_float_repr(tie.threshold) + ")";
  }
  ties += "]";
  const std::vector<PythonPiece> pieces = {
      {"whole_values", python::py_whole_values},
      {"tie_rows", gen._tie_rows.empty() ? std::string_view() : python::py_tie_rows},
      {"node_solve", python::py_node_solve},
  };
  return python_lines(python::py_integrality_check, pieces,
                      {{kResultsIdentifier, gen.results_varname}, {"tie_rows", std::move(ties)}});
}

}  // namespace zelmar::sparse_emitter
