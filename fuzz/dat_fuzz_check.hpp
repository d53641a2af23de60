// What the .dat fuzz target checks of one input, shared with the regression test that replays
// the inputs the fuzzer found: the input either parses to a mapping that matches its entry list,
// or raises a SemanticError with a sound place and a valid error text. The first byte of an
// input chooses whether a schema of tuple types is in force (odd: yes); the rest is the text.
#pragma once

#include <exception>
#include <string>
#include <string_view>

#include "platform/compiler/core/dat_parser.hpp"
#include "shared_types/errors.hpp"
#include "shared_types/utf8.hpp"

namespace zelmar::platform {

// Tuple types with nested and self-referring fields, and names whose values and keys use them.
inline const DatSchema& dat_fuzz_schema() {
  static const DatSchema s = [] {
    DatSchema s;
    s.tuple_types["arc"] = {{"o", ""}, {"d", ""}, {"cap", ""}};
    s.tuple_types["route"] = {{"id", ""}, {"a", "arc"}};
    s.tuple_types["loop"] = {{"next", "loop"}};
    for (const char* n : {"x", "A", "t", "p"}) s.value_tuple_type[n] = "arc";
    for (const char* n : {"r", "k", "s"}) s.value_tuple_type[n] = "route";
    s.value_tuple_type["l"] = "loop";
    for (const char* n : {"k", "c", "x"}) s.key_tuple_types[n] = {"arc", "route", ""};
    return s;
  }();
  return s;
}

// Empty when the parser handled `input` soundly, else what went wrong.
inline std::string dat_fuzz_problem(std::string_view input) {
  if (input.empty()) return {};
  const bool with_schema = static_cast<unsigned char>(input[0]) & 1;
  try {
    DatDocument doc =
        parse_dat_document(input.substr(1), with_schema ? &dat_fuzz_schema() : nullptr);
    if (!doc.data.is_dict() || doc.data.size() != doc.entries.size())
      return "the data mapping does not match the entry list";
  } catch (const SemanticError& e) {
    std::string_view what = e.what();
    if (!e.lineno() || *e.lineno() < 1 || !e.column() || *e.column() < 1)
      return "error without a sound place: " + std::string(what);
    if (!what.starts_with("Data error at line "))
      return "unexpected error text: " + std::string(what);
    if (!utf8_valid(what)) return "error text is not valid UTF-8";
  } catch (const std::exception& e) {
    return std::string("unexpected exception: ") + e.what();
  }
  return {};
}

}  // namespace zelmar::platform
