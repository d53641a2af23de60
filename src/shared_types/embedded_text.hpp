// The script's own Python, from the .py files of the tree that the programs embed at build time
// (cmake/EmbedPython.cmake): their lines as a generator writes them, with the model's text filled
// in. Both back ends write their fixed Python through this.
//
// Each file is Python that ruff reads and pytest runs whole. What Python tools need and the script
// binds before the text (imports, the script's own names, stand-ins for what the generator fills
// in) stands above a line "# zelmar-embed: begin" and is not embedded. The places where the
// generator puts text of its own are written in Python's terms:
// - a line ending in "# zelmar-include: NAME" stands for the lines of another embedded text (the
//   statement before the comment, if any, binds for Python tools what those lines bind), each
//   indented by that line's indentation;
// - an identifier the generator fills in (a name of the script such as the result variable
//   `results`, a model's list, or a placeholder _ZMT_... for a piece of the model's text) is
//   replaced as a whole identifier, outside string literals and comments, by its text. A
//   placeholder left unfilled, or standing in a string or a comment where no fill reaches it, is a
//   fault of the generator.
// Splitting a file around the model's text instead would leave fragments (a loop without its
// body) that no Python tool reads.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zelmar {

// One line of an embedded text: its indentation level (four spaces each) and its text, which
// keeps any indentation beyond whole levels (a continuation line aligned under a bracket).
struct EmbeddedLine {
  int level;
  std::string text;
};

// An embedded text that a "# zelmar-include: NAME" line stands for.
struct EmbeddedPiece {
  std::string_view name;
  std::string_view text;
};

// An identifier of an embedded text and the script text written in its place.
struct EmbeddedFill {
  std::string_view identifier;
  std::string_view text;
};

// Where the first line of an included piece landed among the lines.
struct PlacedPiece {
  std::string_view name;
  std::size_t line;
};

// How a placeholder's name begins: an identifier that must be filled.
inline constexpr std::string_view kPlaceholderPrefix = "_ZMT_";

// The lines of the embedded `text`, its include lines expanded from `pieces` (recursively, each
// piece's lines one level deeper per level of its include line) and its `fills` made in every
// line; `placed`, when given, receives where each include landed. A blank line is written empty.
// Throws std::logic_error on a text this cannot write (an unknown piece, a tab in an indentation,
// a placeholder without its fill).
std::vector<EmbeddedLine> embedded_lines(std::string_view text,
                                         std::span<const EmbeddedPiece> pieces,
                                         std::span<const EmbeddedFill> fills,
                                         std::vector<PlacedPiece>* placed = nullptr);

// `line` as the script holds it: its levels as spaces before its text.
std::string indented(EmbeddedLine&& line);

}  // namespace zelmar
