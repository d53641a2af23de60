// The lines after the solver block of a model whose continuous comparisons hold by a margin: the
// check of python/margin_check.py (which says how and why), called on the rows that carry one.
#include <string>
#include <vector>

#include "shared_types/pytext.hpp"
#include "sparse_emitter/script_python.hpp"
#include "sparse_emitter/sparse_emitter.hpp"
#include "sparse_emitter_python.hpp"

namespace zelmar::sparse_emitter {

std::vector<SolverBlockLine> margin_check_lines(const SciPyCSCCodeGenerator& gen) {
  const auto& margins = gen._margin_rows;
  if (margins.empty()) return {};
  // (row, margin, index of its constraint among `where`).
  PlaceList places;
  std::string rows = "[";
  for (const auto& entry : margins) {
    const std::size_t at = places.add(entry.context);
    if (rows.size() > 1) rows += ", ";
    rows += "(" + std::to_string(entry.row) + ", " + py_float_repr(entry.margin) + ", " +
            std::to_string(at) + ")";
  }
  rows += "]";
  std::string where = places.text();
  return python_lines(python::py_margin_check, {},
                      {{kResultsIdentifier, gen.results_varname},
                       {"margin_rows", std::move(rows)},
                       {"margin_places", std::move(where)}});
}

}  // namespace zelmar::sparse_emitter
