/*
 * Hands the script's embedded Python to the shared line expander, and prints a PlaceList as a
 * Python list literal whose positions are the indices that add() returned.
 */
#include "sparse_emitter/script_python.hpp"

#include "shared_types/pytext.hpp"

namespace zelmar::sparse_emitter {

std::vector<SolverBlockLine> python_lines(std::string_view text,
                                          const std::vector<PythonPiece>& pieces,
                                          const std::vector<PythonFilling>& fillings,
                                          std::vector<PlacedPiece>* placed) {
  std::vector<EmbeddedFill> fills;
  fills.reserve(fillings.size());
  for (const PythonFilling& filling : fillings) fills.push_back({filling.identifier, filling.text});
  return embedded_lines(text, pieces, fills, placed);
}

std::string PlaceList::text() const {
  std::string where = "[";
  for (const std::string& place : places_) {
    // Longer than the bracket means an item is already written: two places get one comma, none
    // gives "[]".
    if (where.size() > 1) where += ", ";
    where += py_repr(Value(place.empty() ? std::string("the model") : place));
  }
  return where + "]";
}

}  // namespace zelmar::sparse_emitter
