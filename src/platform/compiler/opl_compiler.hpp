// The compiler core's entry point: parse an OPL model (and data), choose a back end by key and
// return the generated script.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/compiler/source_names.hpp"
#include "program/lowered_program.hpp"
#include "shared_types/errors.hpp"
#include "shared_types/source_pos.hpp"
#include "shared_types/value.hpp"

namespace zelmar::platform {

// What compile_model returns: the model AST (as handed to the back end, after its in-place
// rewrites), the generated script text and the data mapping the parser produced; with
// OPLCompiler::program_as_data, the program the SciPy script would solve, as data, in place of the
// text.
struct CompileResult {
  Value ast;
  std::string code;
  Value data_dict;
  std::optional<program::LoweredProgram> program;
  // Where each stretch of the script stands in the model (the Gurobi back end's; empty for the
  // other), for placing an error the script raises.
  ScriptPlaces script_places;
  // Of a Gurobi script: the names by which it holds the model's decision variables (a Var or a
  // tupledict of them each), in declaration order.
  std::vector<std::string> variable_targets;
};

// An error a back end raised while it lowered a node of the model (a declaration, the objective,
// a constraint) is shown as the compiler shows its own errors: "Model error at NAME:L:C: " (or
// "at line L, column C: " for a model without a name, SourceNames), the message as raised, the
// quoted line of `model_text` and a caret under the column. The place is the line a semantic
// error names, else the node's; an error with neither is left as it is. compile_model does this
// for every error of the back end.
void show_model_place(PyError& e, std::string_view model_text, std::string_view model_name = {});

// Raises, for a model or data text that holds bytes that are not UTF-8 (a file an editor saved in
// Latin-1), the SemanticError that shows the first of them as the compiler shows its own errors:
// "<what> at NAME:L:C: the file is not UTF-8 (byte 0xe9 here): save it as UTF-8", the line quoted
// and a caret under it. `what` is "Model error" or "Data error"; an empty `name` cites the text by
// line and column. Nothing for a text that is UTF-8.
void check_source_utf8(std::string_view text, std::string_view what, std::string_view name);

class OPLCompiler {
 public:
  // The largest number of columns, and of constraint rows, the generated program may have (the
  // loop and data-evaluation steps allowed grow with it); unset: as many as the available memory
  // of this machine holds. A model past a limit is a SemanticError naming it.
  std::optional<std::uint64_t> max_size;
  // For a runner that solves the program at once: a SciPy program with columns comes back as
  // CompileResult::program, with no script text. A program without columns, one with a part that
  // has no exact form as data (see SciPyCSCCodeGenerator::program_as_data) and every Gurobi program
  // come back as text, as always.
  bool program_as_data = false;
  // How messages name the model and the data; empty names (the default): by line and column.
  SourceNames names;
  // Asked now and then while the model compiles and its script is generated (every few thousand
  // steps of their loops, see work_stop.hpp): what it throws ends the compilation, and
  // compile_model throws it. Empty: the compilation runs to its end.
  std::function<void()> check_stop;

  // Parses `model_text` and `data_text` (none: no data file), validates them and generates the
  // script with the back end named by `solver` ("scipy" or "gurobi"). Model and data faults raise
  // SemanticError (with lineno), a text that is not UTF-8 among them (check_source_utf8); an
  // unknown back-end key raises ValueError.
  CompileResult compile_model(const std::string& model_text,
                              const std::optional<std::string>& data_text,
                              const std::string& solver = "scipy");
};

}  // namespace zelmar::platform
