// The script's own Python (the files of python/, embedded at build time) as the lines the
// generator writes, through the mechanism both back ends share (shared_types/embedded_text.hpp).
//
// Where such a text needs a piece of the model (the difference a strict row bounds, the model's
// columns), the file names it by a placeholder, a name _ZMT_... that its lint prelude binds, so
// the file stays Python that ruff reads and pytest runs whole; the generator writes the model's
// text in the placeholder's place.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "shared_types/embedded_text.hpp"

namespace zelmar::grb_emitter {

// A placeholder of an embedded text and the script text written in its place.
using PythonFill = EmbeddedFill;

// The lines of an embedded text (without line ends) with every placeholder replaced by its
// text. A placeholder without a fill is a fault of the generator: std::logic_error.
std::vector<std::string> python_lines(std::string_view text,
                                      std::initializer_list<PythonFill> fills = {});

}  // namespace zelmar::grb_emitter
