// The script's own Python, from the files of python/ (embedded at build time, see CMakeLists.txt):
// their lines as the generator writes them, with the model's text filled in.
//
// Each file is valid Python that ruff reads and pytest runs, so the places where the generator
// puts text of its own are written in Python's terms:
// - a line ending in "# zelmar-include: NAME" stands for the lines of another embedded text (the
//   statement before the comment, if any, binds for Python tools what those lines bind), each
//   indented by that line's indentation;
// - an identifier the generator fills in (the result variable `results`, a model's list) is
//   replaced as a whole identifier, outside string literals and comments, by its text.
// Variants are separate files (the solve with and without integer columns) chosen by the caller.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace zelmar::sparse_emitter {

// One line of the script's own text: its indentation level (four spaces each) and its text.
struct SolverBlockLine {
  int level;
  std::string text;
};

// An embedded text that a "# zelmar-include: NAME" line stands for.
struct PythonPiece {
  std::string_view name;
  std::string_view text;
};

// What an identifier of the text is replaced by.
struct PythonFilling {
  std::string_view identifier;
  std::string text;
};

// Where the first line of an included piece landed among the lines.
struct PlacedPiece {
  std::string_view name;
  std::size_t line;
};

// The lines of the embedded `text`, its include lines expanded from `pieces` (recursively) and
// its `fillings` made; `placed`, when given, receives where each include landed. Throws
// std::logic_error on a text this cannot read (an unknown piece, indentation not by four spaces).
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
