// Decision-variable columns: the walk over the declarations, scalar variables, tuple types, the
// bounds and integrality of each variable type, and the variable section of the script.
#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

#include "shared_types/pytext.hpp"
#include "shared_types/source_pos.hpp"
#include "shared_types/utf8.hpp"
#include "shared_types/whole_bounds.hpp"
#include "sparse_emitter/columns_support.hpp"
#include "sparse_emitter/eval_support.hpp"
#include "sparse_emitter/lookup_caches.hpp"
#include "sparse_emitter/sparse_emitter.hpp"
#include "sparse_emitter/text_buffer.hpp"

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

// The bytes of a name after its first "_", for alias_rest: a letter or digit, "_", "[", any other
// ASCII byte, a byte of a longer UTF-8 sequence.
enum class AliasByte : std::uint8_t { Other, Alnum, Underscore, Bracket, Wide };
constexpr std::array<AliasByte, 256> kAliasBytes = [] {
  std::array<AliasByte, 256> t{};
  for (int c = 0; c < 256; ++c) {
    if (c >= 0x80)
      t[c] = AliasByte::Wide;
    else if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))
      t[c] = AliasByte::Alnum;
  }
  t['_'] = AliasByte::Underscore;
  t['['] = AliasByte::Bracket;
  return t;
}();

// Whether what follows the "_" at `cut` reads as an index: letters and digits (Python's
// isalnum), possibly joined by "_", at least one of them.
bool alias_rest(const std::string& name, std::size_t cut) {
  const std::string_view rest = std::string_view(name).substr(cut + 1);
  bool any = false;
  for (std::size_t i = 0; i < rest.size();) {
    switch (kAliasBytes[static_cast<unsigned char>(rest[i])]) {
      case AliasByte::Alnum:
        any = true;
        ++i;
        break;
      case AliasByte::Underscore:
        ++i;
        break;
      case AliasByte::Wide:
        if (!is_alnum(utf8_decode_one(rest, i))) return false;
        any = true;
        break;
      default:
        return false;
    }
  }
  return any;
}

// Where a column name that reads as an indexed name (base, then "_", then letters and digits
// possibly joined by "_") is cut into base and rest (the position of that "_"); npos when the name
// does not read so.
std::size_t alias_cut(const std::string& name) {
  const char* s = name.data();
  const std::size_t n = name.size();
  const void* underscore = n ? std::memchr(s, '_', n) : nullptr;
  if (!underscore) return std::string::npos;
  const std::size_t cut = static_cast<std::size_t>(static_cast<const char*>(underscore) - s);
  if (cut == 0 || std::memchr(s, '[', cut)) return std::string::npos;
  return alias_rest(name, cut) ? cut : std::string::npos;
}

// The comment lines "# Alias: base['rest']" (after `indent`, each ended by a newline) of the
// columns `names` that read as indexed names.
void append_alias_lines(std::string& out, std::string_view indent,
                        const std::vector<std::string>& names, std::size_t count) {
  TextBuffer buf(out);
  // The columns of one variable share their base: its line head ("# Alias: base['") is made once,
  // and a name that begins with the last base and "_" is cut there (the base holds neither "_"
  // nor "[").
  std::string base;
  std::string head;
  for (std::size_t k = 0; k < count; ++k) {
    const std::string& name = names[k];
    if (!base.empty() && name.size() > base.size() && name[base.size()] == '_' &&
        std::string_view(name.data(), base.size()) == base) {
      if (!alias_rest(name, base.size())) continue;
    } else {
      const std::size_t cut = alias_cut(name);
      if (cut == std::string::npos) continue;
      base.assign(name, 0, cut);
      head.assign(indent);
      head += "# Alias: ";
      head += base;
      head += "['";
    }
    buf.put(head);
    buf.put(std::string_view(name).substr(base.size() + 1));
    buf.put("']\n");
  }
  buf.flush();
}

bool is_one_of(const std::string& t, std::initializer_list<std::string_view> texts) {
  return std::find(texts.begin(), texts.end(), t) != texts.end();
}

// An integer column takes whole values only, and its bounds say so: a bound that a constraint
// gave it (x <= 185.100471) is written as the whole value it allows (185.0), a bound within
// rounding noise of a whole number as that number. A side keeps its kind (the script writes 0 and
// 0.0 differently); an int side is whole already. A box without a whole value comes out crossed,
// which the solver reports as the model's infeasibility.
void settle_whole_bounds(std::vector<BoundPair>& entries, const std::vector<int>& flags) {
  for (std::size_t k = 0; k < entries.size(); ++k) {
    if (flags[k] != 1) continue;
    BoundPair& b = entries[k];
    if (b.lower.is_float()) b.lower = Value(rules::whole_lower_bound(b.lower.as_float()));
    if (b.upper.is_float()) b.upper = Value(rules::whole_upper_bound(b.upper.as_float()));
  }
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
    lowering_node(decl, [&] {
      if (t == "tuple_type") {
        _handle_tuple_type_declaration(decl);
      } else if (is_one_of(t, {"set_of_tuples", "set_of_tuples_external", "typed_set",
                               "typed_set_external", "tuple_array", "tuple_array_external"})) {
        _handle_set_of_tuples_declaration(decl, data_dict);
      } else if (t == "dvar") {
        _handle_scalar_variable_declaration(decl, names, entries, flags);
      } else if (t == "dvar_indexed") {
        _handle_indexed_variable_declaration(decl, names, entries, flags);
      } else if (!is_one_of(
                     t, {"range_declaration_inline", "range_declaration_external",
                         "set_declaration", "parameter_inline", "parameter_inline_indexed",
                         "parameter_external", "parameter_external_indexed",
                         "parameter_external_explicit", "parameter_external_explicit_indexed"})) {
        throw SemanticError("Unsupported declaration type: " + printed(type_value));
      }
    });
  }

  // Narrowing from simple constraints. Over no constraints the pass changes nothing, so it is
  // only entered when there is something to look at.
  Value constraints = ast.get("constraints");
  bool any_constraint =
      !constraints.is_none() && !(constraints.is_sequence() && constraints.size() == 0);
  if (any_constraint) _tighten_bounds_from_constraints(entries, names, var_indices, constraints);
  // The column bounds of integer columns are made whole here, once: the script's bounds, big-M
  // sizing and the searches after the solve read them from here (the bounds recorded for big-M
  // sizing alone are rounded the same way, in record_bound).
  settle_whole_bounds(entries, flags);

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
    bool any = false;
    for (const std::string& name : var_names) {
      if (alias_cut(name) != std::string::npos) {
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
            append_alias_lines(out, indent, var_names, count);
            out.pop_back();
          },
          room);
    }
  } else {
    std::string aliases;
    append_alias_lines(aliases, indent, var_names, var_names.size());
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
