// The lines after the solver block of a model whose big-M rows rest on an assumed bound: the
// search of python/assumed_bound_search.py (which says how and why), called on the model's rows.
//
// The lines stand after the block's last line; a runner handed the program as data runs them with
// the block (LoweredProgram::block), on the same names.
#include <string>
#include <vector>

#include "shared_types/numeric_rules.hpp"
#include "shared_types/pytext.hpp"
#include "sparse_emitter/script_python.hpp"
#include "sparse_emitter/sparse_emitter.hpp"
#include "sparse_emitter_python.hpp"

namespace zelmar::sparse_emitter {

std::vector<SolverBlockLine> assumed_bound_check_lines(const SciPyCSCCodeGenerator& gen,
                                                       bool any_integral) {
  const auto& assumed = gen._assumed_big_m_rows;
  if (assumed.empty() || !any_integral) return {};
  // (row, 0/1 column that relaxes it, index of its constraint among `where`).
  PlaceList places;
  std::string rows = "[";
  for (const auto& entry : assumed) {
    const std::size_t at = places.add(entry.context);
    if (rows.size() > 1) rows += ", ";
    rows += "(" + std::to_string(entry.row) + ", " + std::to_string(entry.flag) + ", " +
            std::to_string(at) + ")";
  }
  rows += "]";
  std::string where = places.text();
  const std::vector<PythonPiece> pieces = {
      {"search_result", python::py_search_result},
      {"whole_values", python::py_whole_values},
      {"node_solve", python::py_node_solve},
  };
  return python_lines(python::py_assumed_bound_search, pieces,
                      {{kResultsIdentifier, gen.results_varname},
                       {"assumed_rows", std::move(rows)},
                       {"assumed_places", std::move(where)},
                       {"BIG_M_DEFAULT", py_float_repr(BIG_M_DEFAULT)},
                       {"MAX_BIG_M", py_float_repr(rules::MAX_LATTICE_BIG_M)}});
}

}  // namespace zelmar::sparse_emitter
