/*
 * Answers the look-ups that evaluating a model repeats, such as a declaration by name, the place
 * of a value in a list or a column's entry, from tables kept in one cache object per generator.
 * Facts about indexed names are stored only while a BuildScope is open, and the outermost scope
 * clears them on entry and on exit. The other tables outlive a build, so each is checked against
 * the object, size, revision or last column it was made from before it is used. Where a table
 * cannot answer, the code falls back to a plain search or returns nothing.
 */
#include "sparse_emitter/lookup_caches.hpp"

#include "shared_types/errors.hpp"
#include "sparse_emitter/eval_support.hpp"
#include "sparse_emitter/sparse_emitter.hpp"

namespace zelmar::sparse_emitter {

namespace {

std::string without_parens(const std::string& s) {
  std::string out;
  out.reserve(s.size());
  for (char c : s)
    if (c != '(' && c != ')') out += c;
  return out;
}

bool has_paren(const std::string& s) { return s.find_first_of("()") != std::string::npos; }

}  // namespace

LookupCaches& lookup_caches(SciPyCSCCodeGenerator& gen) {
  if (!gen._lookup_caches) gen._lookup_caches = std::make_shared<LookupCaches>();
  return *gen._lookup_caches;
}

// Scopes nest: only the step from depth 0 to 1 clears, so an inner scope keeps what the outer one
// has gathered. The depth is raised before clear() runs, so clear() must leave it alone or the
// destructor's count would be off.
BuildScope::BuildScope(SciPyCSCCodeGenerator& gen) : caches_(lookup_caches(gen)) {
  if (caches_.build.depth++ == 0) caches_.build.clear();
}

BuildScope::~BuildScope() {
  if (--caches_.build.depth == 0) caches_.build.clear();
}

void forget_build_answers(SciPyCSCCodeGenerator& gen) { lookup_caches(gen).build.clear(); }

// The earlier flag is saved rather than assumed false, so when scopes nest, the end of the inner
// one leaves the flag set for the outer.
FinalColumnLines::FinalColumnLines(SciPyCSCCodeGenerator& gen)
    : caches_(lookup_caches(gen)), previous_(caches_.final_column_lines) {
  caches_.final_column_lines = true;
}

FinalColumnLines::~FinalColumnLines() { caches_.final_column_lines = previous_; }

void add_joined_line(SciPyCSCCodeGenerator& gen, std::function<void(std::string&)> write,
                     std::size_t room) {
  lookup_caches(gen).joined_lines.push_back({gen.scipy_code_lines.size(), std::move(write), room});
  gen.scipy_code_lines.emplace_back();
}

namespace {

void make_indexed_name_facts(SciPyCSCCodeGenerator& gen, const Value& name, IndexedNameFacts& f) {
  // The caller may pass a scratch object still holding another name's facts, so everything is
  // reset before the early returns.
  f = IndexedNameFacts();
  f.decl = find_decl_fast(gen, name);
  if (f.decl.is_none()) return;
  f.decl_dims = field_or_none(f.decl, "dimensions");
  if (f.decl_dims.is_none()) f.decl_dims = Value::list();
  if (f.decl_dims.size() == 1 && node_type(f.decl_dims[0]) == "named_set_dimension") {
    const std::string& st = node_type(find_decl_fast(gen, f.decl_dims[0].at("name")));
    f.over_tuple_set = st == "set_of_tuples" || st == "set_of_tuples_external";
  }
  // A prefix test, so every node type beginning with "parameter" counts. The facts above are
  // filled in for any declaration, the ones below only for parameters.
  f.parameter = node_type(f.decl).rfind("parameter", 0) == 0;
  if (!f.parameter) return;
  f.map_key = Value(py_str(name) + "__map");
  if (!f.decl_dims.is_sequence()) {
    f.any_set_dimension = true;  // read the way the evaluator reads it, errors included
    return;
  }
  for (const Value& dim : f.decl_dims.items())
    if (node_type(dim) == "named_set_dimension") f.any_set_dimension = true;
}

}  // namespace

// The result refers either to `scratch` or to the build's table, so use it before `scratch` is
// reused or the build answers are cleared. On a first look-up inside a build `scratch` is moved
// from; read the returned reference, not `scratch`.
const IndexedNameFacts& indexed_name_facts(SciPyCSCCodeGenerator& gen, const Value& name,
                                           IndexedNameFacts& scratch) {
  LookupCaches& caches = lookup_caches(gen);
  const std::string* text = name.if_str();
  if (caches.build.depth == 0 || !text) {
    make_indexed_name_facts(gen, name, scratch);
    return scratch;
  }
  auto it = caches.build.indexed_names.find(*text);
  if (it != caches.build.indexed_names.end()) return it->second;
  make_indexed_name_facts(gen, name, scratch);
  return caches.build.indexed_names.emplace(*text, std::move(scratch)).first->second;
}

void note_column_grid(SciPyCSCCodeGenerator& gen, const std::string& name, std::size_t first,
                      std::vector<std::pair<std::int64_t, std::int64_t>> spans,
                      bool entries_are_columns) {
  auto& grids = lookup_caches(gen).column_grids[name];
  const std::uint64_t now = gen.var_indices.revision();
  // Grids stamped with another revision are dropped here, while those of the current revision
  // stay, so one name can have several grids side by side.
  std::erase_if(grids, [now](const auto& g) { return g->revision != now; });
  grids.push_back(std::make_shared<const ColumnGrid>(
      ColumnGrid{first, now, std::move(spans), entries_are_columns}));
}

// An empty result means only that no grid answers, not that the column does not exist.
std::optional<std::size_t> grid_column(SciPyCSCCodeGenerator& gen, const std::string& name,
                                       const std::vector<Value>& index) {
  LookupCaches& caches = lookup_caches(gen);
  if (caches.column_grids.empty()) return std::nullopt;
  auto it = caches.column_grids.find(name);
  if (it == caches.column_grids.end()) return std::nullopt;
  // Only ints print as the range values the columns were named with.
  std::int64_t values[16];
  if (index.size() > 16) return std::nullopt;
  for (std::size_t d = 0; d < index.size(); ++d) {
    if (!index[d].is_int()) return std::nullopt;
    values[d] = index[d].as_int();
  }
  const std::uint64_t now = gen.var_indices.revision();
  for (const auto& g : it->second) {
    const std::size_t entry = g->entry_of(values, index.size(), now);
    if (entry != ColumnGrid::npos && entry < gen.var_indices.size()) return entry;
  }
  return std::nullopt;
}

// Gives the first declaration in list order with this name and, if `decl_type` is given, this
// type. With the name at positions 2 and 5 and only 5 of the wanted type, 2 is passed over and 5
// returned. The index is rebuilt when the list is another object or its length changes, so a
// declaration must not be renamed in place once indexed.
Value find_decl_fast(SciPyCSCCodeGenerator& gen, const Value& name, std::string_view decl_type) {
  static const Value kDeclarations("declarations");
  const Value* decls = gen.ast.is_dict() ? gen.ast.as_dict().find(kDeclarations) : nullptr;
  const std::string* name_text = name.if_str();
  if (!decls || !decls->is_list() || !name_text)
    return gen._find_decl(name, decl_type.empty() ? Value() : Value(decl_type));
  LookupCaches::DeclIndex& ix = lookup_caches(gen).decl_index;
  if (!ix.decls.same_object(*decls) || ix.size != decls->size()) {
    ix = LookupCaches::DeclIndex();
    ix.decls = *decls;
    ix.size = decls->size();
    ix.usable = true;
    const std::vector<Value>& items = decls->items();
    for (std::size_t i = 0; i < items.size() && ix.usable; ++i) {
      if (!items[i].is_dict()) {
        // One item that is not a dict rules out the index for the whole list, and every search
        // then goes to the generator's own `_find_decl`.
        ix.usable = false;
        break;
      }
      const Value* n = items[i].as_dict().find(Value("name"));
      if (n && n->is_str()) ix.by_name[n->as_str()].push_back(i);
    }
  }
  if (!ix.usable) return gen._find_decl(name, decl_type.empty() ? Value() : Value(decl_type));
  auto it = ix.by_name.find(*name_text);
  if (it == ix.by_name.end()) return Value();
  const std::vector<Value>& items = decls->items();
  for (std::size_t pos : it->second) {
    const Value& d = items[pos];
    if (decl_type.empty()) return d;
    const Value* t = d.as_dict().find(type_key());
    const std::string* type_text = t ? t->if_str() : nullptr;
    if (type_text && *type_text == decl_type) return d;
  }
  return Value();
}

std::optional<std::size_t> first_position(LookupCaches& caches, const Value& seq, const Value& x) {
  const std::vector<Value>& items = seq.items();
  // Small sequences are searched directly; an index only pays off for long ones.
  auto scan = [&]() -> std::optional<std::size_t> {
    for (std::size_t i = 0; i < items.size(); ++i)
      if (items[i] == x) return i;
    return std::nullopt;
  };
  if (items.size() < 16) return scan();
  LookupCaches::Positions& p = caches.positions[seq.identity()];
  if (!p.list.same_object(seq) || p.size != items.size()) {
    p = LookupCaches::Positions();
    p.list = seq;
    p.size = items.size();
    try {
      // emplace keeps an existing key, so duplicates resolve to the lowest position as in the
      // scan: a value at 3 and 9 gives 3.
      for (std::size_t i = 0; i < items.size(); ++i) p.first.emplace(items[i], i);
    } catch (const TypeError&) {
      // A single unhashable item makes the whole list scan-only, and the flag is remembered so
      // that the failed build is not repeated on each call.
      p.hashable = false;
      p.first.clear();
    }
  }
  if (!p.hashable) return scan();
  try {
    auto it = p.first.find(x);
    if (it == p.first.end()) return std::nullopt;
    return it->second;
  } catch (const TypeError&) {
    return scan();  // an unhashable value (a list) can still equal nothing but by scanning
  }
}

bool has_tuple_key(LookupCaches& caches, const Value& d) {
  const Dict& dict = d.as_dict();
  if (dict.size() < 16) {
    for (const auto& kv : dict)
      if (kv.first.is_tuple()) return true;
    return false;
  }
  LookupCaches::TupleKeys& t = caches.tuple_keys[d.identity()];
  // The stored answer holds for the same dict at the same size; swapping a key for another without
  // changing the size goes unnoticed.
  if (!t.dict.same_object(d) || t.size != dict.size()) {
    t.dict = d;
    t.size = dict.size();
    t.any = false;
    for (const auto& kv : dict)
      if (kv.first.is_tuple()) {
        t.any = true;
        break;
      }
  }
  return t.any;
}

// Finds the earliest column that starts with `name` and an underscore and equals `vname` once
// parentheses are ignored in both. For `x` and "x_1_2", a column "x_(1_2)" matches.
std::optional<std::string> paren_blind_column(LookupCaches& caches, const VarIndices& columns,
                                              const std::string& name, const std::string& vname) {
  // Bring the index up to date with the columns made since the last call (columns are only ever
  // appended; anything else rebuilds it).
  if (columns.size() < caches.columns_seen ||
      (caches.columns_seen > 0 &&
       columns.entry(caches.columns_seen - 1).first != caches.last_column_seen)) {
    caches.paren_columns.clear();
    caches.columns_seen = 0;
  }
  for (std::size_t i = caches.columns_seen; i < columns.size(); ++i) {
    const std::string& key = columns.entry(i).first;
    // Only names with parentheses are filed, under their stripped form; plain ones are found
    // directly in `columns` below.
    if (has_paren(key)) caches.paren_columns[without_parens(key)].push_back(key);
  }
  caches.columns_seen = columns.size();
  if (caches.columns_seen > 0)
    caches.last_column_seen = columns.entry(caches.columns_seen - 1).first;

  const std::string stripped = without_parens(vname);
  const std::string prefix = name + "_";
  std::optional<std::string> best;
  std::size_t best_pos = VarIndices::npos;
  auto consider = [&](const std::string& key) {
    // Tested on the column's real name, not the stripped one: "(x_1)" strips to "x_1" but is
    // refused for `x`.
    if (key.compare(0, prefix.size(), prefix) != 0) return;
    std::size_t pos = columns.position(key);
    // The lowest position wins whatever order the candidates are tried in.
    if (pos < best_pos) {
      best_pos = pos;
      best = key;
    }
  };
  // A column without parentheses can only match a name that has some.
  if (stripped != vname && columns.contains(stripped)) consider(stripped);
  auto it = caches.paren_columns.find(stripped);
  if (it != caches.paren_columns.end())
    for (const std::string& key : it->second) consider(key);
  return best;
}

}  // namespace zelmar::sparse_emitter
