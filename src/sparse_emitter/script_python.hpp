// The script's own Python, from the files of python/ (embedded at build time, see CMakeLists.txt):
// their lines as the generator writes them, with the model's text filled in by the mechanism both
// back ends share (shared_types/embedded_text.hpp says how the files mark includes and fills).
// Variants are separate files (the solve with and without integer columns) chosen by the caller.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "shared_types/embedded_text.hpp"

namespace zelmar::sparse_emitter {

// One line of the script's own text: its indentation level (four spaces each) and its text.
using SolverBlockLine = EmbeddedLine;

// An embedded text that a "# zelmar-include: NAME" line stands for.
using PythonPiece = EmbeddedPiece;

// What an identifier of the text is replaced by (the text is the generator's own, built for it).
struct PythonFilling {
  std::string_view identifier;
  std::string text;
};

// Where the first line of an included piece landed among the lines.
using PlacedPiece = zelmar::PlacedPiece;

// The lines of the embedded `text`, its include lines expanded from `pieces` (recursively) and
// its `fillings` made; `placed`, when given, receives where each include landed. Throws
// std::logic_error on a text this cannot read (an unknown piece, a tab in an indentation).
std::vector<SolverBlockLine> python_lines(std::string_view text,
                                          const std::vector<PythonPiece>& pieces,
                                          const std::vector<PythonFilling>& fillings,
                                          std::vector<PlacedPiece>* placed = nullptr);

// The identifier a text fills in with the result variable's name.
inline constexpr std::string_view kResultsIdentifier = "results";

// The constraints that the rows of a check name, each once in the order first named, for the
// Python list that a check reads them from by index ("the model" for rows outside any).
class PlaceList {
 public:
  // The index of `context` in the list, added where it is new.
  std::size_t add(const std::string& context) {
    const auto [it, added] = index_.try_emplace(context, places_.size());
    if (added) places_.push_back(context);
    return it->second;
  }
  // The list as Python text.
  std::string text() const;

 private:
  std::vector<std::string> places_;
  std::unordered_map<std::string, std::size_t> index_;
};

}  // namespace zelmar::sparse_emitter
