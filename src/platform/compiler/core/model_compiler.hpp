// The compiler core's front half: a .mod text and an optional .dat text to the model AST and the
// data mapping that the back ends take, with every check on the way (syntax, names, types, data
// shapes). OPLCompiler adds the choice of back end.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/compiler/core/dat_parser.hpp"
#include "platform/compiler/core/mod_syntax.hpp"
#include "platform/compiler/source_names.hpp"
#include "shared_types/value.hpp"

namespace zelmar::platform {

using ModelLimits = mod::ModelLimits;

struct ParsedModel {
  Value ast;        // {"declarations": [...], "objective": {...}, "constraints": [...]}
  Value data_dict;  // the data mapping, as the .dat parser produced it
  // Warnings given (also logged on the "zelmar.compiler" logger, standard error by default).
  std::vector<std::string> warnings;
};

// Parses and checks the model and its data (none: no data file). Every fault of either text is
// a SemanticError with the line and column and a message quoting the line, which names the text
// as `names` does.
ParsedModel parse_model(std::string_view model_text,
                        const std::optional<std::string_view>& data_text,
                        const ModelLimits& limits = {}, const SourceNames& names = {});

// What the model declares about the tuples of its data, for reading named tuples in field order.
DatSchema dat_schema_of(const mod::ModSyntax& syntax);

}  // namespace zelmar::platform
