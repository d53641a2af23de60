// Decision-variable columns: the walk over the declarations, scalar variables, tuple types, the
// bounds and integrality of each variable type, and the variable section of the script.
#include <algorithm>
#include <cstring>
#include <string_view>

#include "shared_types/pytext.hpp"
#include "shared_types/utf8.hpp"
#include "sparse_emitter/columns_support.hpp"
#include "sparse_emitter/eval_support.hpp"
#include "sparse_emitter/lookup_caches.hpp"
#include "sparse_emitter/sparse_emitter.hpp"

namespace zelmar::sparse_emitter {

namespace {

struct AlnumRun {
  char32_t lo;
  char32_t hi;
};
#include "sparse_emitter/columns_alnum_table.inc"

// Python's str.isalnum() of one code point.
bool is_alnum(char32_t cp) {
  if (cp < 0x80)
    return (cp >= '0' && cp <= '9') || (cp >= 'a' && cp <= 'z') || (cp >= 'A' && cp <= 'Z');
  const AlnumRun* end = std::end(kAlnumRuns);
  const AlnumRun* it = std::upper_bound(std::begin(kAlnumRuns), end, cp,
                                        [](char32_t c, const AlnumRun& run) { return c < run.lo; });
  if (it == std::begin(kAlnumRuns)) return false;
  --it;
  return cp <= it->hi;
}

// Appends the comment line "# Alias: base['rest']" (after `indent`, ended by a newline) for a
// column name that reads as an indexed name (base, then "_", then letters and digits possibly
// joined by "_"); false, appending nothing, when it does not.
bool append_alias_line(std::string& out, const std::string& indent, const std::string& name) {
  if (name.find('[') != std::string::npos) return false;
  std::size_t cut = name.find('_');
  if (cut == std::string::npos || cut == 0 || cut + 1 == name.size()) return false;
  std::string_view rest = std::string_view(name).substr(cut + 1);
  bool any = false;
  for (std::size_t i = 0; i < rest.size();) {
    const auto b = static_cast<unsigned char>(rest[i]);
    if (b == '_') {
      ++i;
      continue;
    }
    if (b < 0x80) {
      if (!is_alnum(b)) return false;
      ++i;
    } else if (!is_alnum(utf8_decode_one(rest, i))) {
      return false;
    }
    any = true;
  }
  if (!any) return false;
  // One resize and plain copies: the comments of millions of columns are written this way.
  static constexpr std::string_view kHead = "# Alias: ";
  const std::size_t at = out.size();
  out.resize(at + indent.size() + kHead.size() + cut + 2 + rest.size() + 3);
  char* p = out.data() + at;
  auto put = [&p](std::string_view t) {
    std::memcpy(p, t.data(), t.size());
    p += t.size();
  };
  put(indent);
  put(kHead);
  put(std::string_view(name).substr(0, cut));
  put("['");
  put(rest);
  put("']\n");
  return true;
}

bool is_one_of(const std::string& t, std::initializer_list<std::string_view> texts) {
  return std::find(texts.begin(), texts.end(), t) != texts.end();
}

}  // namespace

ColumnKind column_kind(const Value& var_type) {
  const std::string t = var_type.is_str() ? var_type.as_str() : std::string();
  if (t == "boolean") return {BoundPair{Value(0), Value(1)}, 1};
  if (t == "int+") return {BoundPair{Value(0), Value()}, 1};
  if (t == "int") return {BoundPair{Value(), Value()}, 1};
  if (t == "float+") return {BoundPair{Value(0), Value()}, 0};
  return {BoundPair{Value(), Value()}, 0};
}

bool add_model_column(SciPyCSCCodeGenerator& gen, const std::string& name, const ColumnKind& kind,
                      std::vector<std::string>& var_names, std::vector<BoundPair>& bounds,
                      std::vector<int>& integrality) {
  const std::size_t before = gen.var_indices.size();
  gen.var_indices.get_or_insert(name, static_cast<std::int64_t>(var_names.size()));
  if (gen.var_indices.size() == before) return false;
  var_names.push_back(name);
  bounds.push_back(kind.bounds);
  integrality.push_back(kind.integral);
  return true;
}

SemanticError duplicate_column_error(const std::string& name, const Value& decl,
                                     const Value& index) {
  std::string message =
      "Duplicate column name '" + name + "': decision variable '" + printed(decl.get("name")) + "'";
  if (index.is_none()) {
    message +=
        " is named like an earlier column, so the two could not be told apart in the "
        "solution; rename one of the variables";
  } else {
    message += " at index " + py_repr(index) +
               " is named like an earlier column, so the two could not be told apart in the "
               "solution; rename a variable or use index values that print differently";
  }
  Value line = decl.get("lineno");
  if (line.is_int()) return SemanticError(message, static_cast<int>(line.as_int()));
  return SemanticError(message);
}

void SciPyCSCCodeGenerator::_build_variables() {
  BuildScope build_scope(*this);
  _add_code_line("# Variable definitions");
  std::vector<std::string> names;
  std::vector<BoundPair> entries;
  std::vector<int> flags;
  const Value& decls = ast.at("declarations");
  tuple_types.emplace();

  for (const Value& decl : decls.items()) {
    if (!decl.is_dict())
      throw TypeError(std::string("a declaration must be a dict, not ") + decl.type_name());
    Value first_look = decl.get("type");
    if (first_look.is_str() &&
        (first_look.as_str() == "dexpr" || first_look.as_str() == "dexpr_indexed"))
      continue;
    const Value& type_value = decl.at("type");
    const std::string t = type_value.is_str() ? type_value.as_str() : std::string();
    if (t == "tuple_type") {
      _handle_tuple_type_declaration(decl);
    } else if (is_one_of(t, {"set_of_tuples", "set_of_tuples_external", "typed_set",
                             "typed_set_external", "tuple_array", "tuple_array_external"})) {
      _handle_set_of_tuples_declaration(decl, data_dict);
    } else if (t == "dvar") {
      _handle_scalar_variable_declaration(decl, names, entries, flags);
    } else if (t == "dvar_indexed") {
      _handle_indexed_variable_declaration(decl, names, entries, flags);
    } else if (is_one_of(
                   t, {"range_declaration_inline", "range_declaration_external", "set_declaration",
                       "parameter_inline", "parameter_inline_indexed", "parameter_external",
                       "parameter_external_indexed", "parameter_external_explicit",
                       "parameter_external_explicit_indexed"})) {
      continue;
    } else {
      throw SemanticError("Unsupported declaration type: " + printed(type_value));
    }
  }

  // Narrowing from simple constraints. Over no constraints the pass changes nothing, so it is
  // only entered when there is something to look at.
  Value constraints = ast.get("constraints");
  bool any_constraint =
      !constraints.is_none() && !(constraints.is_sequence() && constraints.size() == 0);
  if (any_constraint) _tighten_bounds_from_constraints(entries, names, var_indices, constraints);

  var_names = std::move(names);
  bounds = std::move(entries);
  integrality = std::move(flags);

  // Inside generate_code a program with columns gets its column lines written anew at its end
  // (the columns can only grow), and these are dropped then: they are not made at all.
  const bool written_at_end = lookup_caches(*this).final_column_lines && !var_names.empty();
  std::string line;
  if (!written_at_end) {
    line = "var_names = ";
    append_str_list(line, var_names);
    _add_code_line(std::move(line));
  }
  // The alias comments are one entry of the line buffer (their names hold no line breaks).
  const std::string indent = _indent();
  LookupCaches& caches = lookup_caches(*this);
  if (caches.final_column_lines) {
    // Written straight into the script when it is joined. The columns made so far are the
    // first `count` names then (later columns are only appended).
    std::string probe;
    bool any = false;
    for (const std::string& name : var_names) {
      if (append_alias_line(probe, indent, name)) {
        any = true;
        break;
      }
    }
    if (any) {
      std::size_t room = 16;
      for (const std::string& name : var_names) room += indent.size() + 14 + name.size();
      add_joined_line(
          *this,
          [this, indent, count = var_names.size()](std::string& out) {
            for (std::size_t k = 0; k < count; ++k) append_alias_line(out, indent, var_names[k]);
            out.pop_back();
          },
          room);
    }
  } else {
    std::string aliases;
    for (const std::string& name : var_names) append_alias_line(aliases, indent, name);
    if (!aliases.empty()) {
      aliases.pop_back();
      scipy_code_lines.push_back(std::move(aliases));
    }
  }
  if (written_at_end) return;
  line = "bounds = ";
  append_bounds_list(line, bounds);
  _add_code_line(std::move(line));
  line = "integrality = ";
  append_int_list(line, *integrality);
  _add_code_line(std::move(line));
}

void SciPyCSCCodeGenerator::_handle_tuple_type_declaration(const Value& decl) {
  const Value& fields = decl.at("fields");
  const Value& name = decl.at("name");
  if (!name.is_str())
    throw TypeError(std::string("a tuple type name must be a str, not ") + name.type_name());
  if (!tuple_types) tuple_types.emplace();
  tuple_types->set(name.as_str(), fields);
}

void SciPyCSCCodeGenerator::_handle_set_of_tuples_declaration(const Value&, const Value&) {
  // Sets and tuple arrays are data: the data section writes them, and they make no column.
}

void SciPyCSCCodeGenerator::_handle_scalar_variable_declaration(const Value& decl,
                                                                std::vector<std::string>& names,
                                                                std::vector<BoundPair>& entries,
                                                                std::vector<int>& flags) {
  const Value& name_value = decl.at("name");
  const std::string name = printed(name_value);
  const ColumnKind kind = column_kind(decl.get("var_type"));
  if (!add_model_column(*this, name, kind, names, entries, flags))
    throw duplicate_column_error(name, decl, Value());
}

}  // namespace zelmar::sparse_emitter
