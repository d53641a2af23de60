// Indexes that keep name resolution linear on large models: positions of set elements, whether a
// data mapping has tuple keys, and column names compared without parentheses. Each is built once
// per data object (held by reference, so its identity stays valid) and rebuilt when the object's
// size changes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "shared_types/value.hpp"
#include "sparse_emitter/types.hpp"

namespace zelmar::sparse_emitter {

class SciPyCSCCodeGenerator;

struct LookupCaches {
  struct Positions {
    Value list;  // keeps the list alive, so its address cannot be reused
    std::size_t size = 0;
    bool hashable = true;
    std::unordered_map<Value, std::size_t, PyHash, PyEq> first;
  };
  struct TupleKeys {
    Value dict;
    std::size_t size = 0;
    bool any = false;
  };
  std::unordered_map<const void*, Positions> positions;
  std::unordered_map<const void*, TupleKeys> tuple_keys;

  // Positions of the declarations of each name, in declaration order.
  struct DeclIndex {
    Value decls;
    std::size_t size = 0;
    bool usable = false;
    std::unordered_map<std::string, std::vector<std::size_t>> by_name;
  };
  DeclIndex decl_index;

  // Column names that hold a parenthesis, by their text without parentheses, in column order.
  std::unordered_map<std::string, std::vector<std::string>> paren_columns;
  std::size_t columns_seen = 0;
  std::string last_column_seen;

  // Answers kept while a build of the generator runs (see BuildScope); empty outside one.
  struct BuildMemo {
    int depth = 0;
    // First position of each dimension of a parameter's positional (list) data, by parameter.
    std::unordered_map<std::string, std::vector<std::optional<std::int64_t>>> list_starts;
    void clear() { list_starts.clear(); }
  };
  BuildMemo build;
};

// Marks a build phase of the generator (columns, objective, constraints). While one runs, the
// model and the data mapping are only read (the generator's own in-place conversion of a flat
// key/value list calls forget_build_answers), so answers derived from them alone can be kept
// until the phase ends. Outside a phase (a caller driving single operations, free to change the
// data between them) nothing is kept.
class BuildScope {
 public:
  explicit BuildScope(SciPyCSCCodeGenerator& gen);
  ~BuildScope();
  BuildScope(const BuildScope&) = delete;
  BuildScope& operator=(const BuildScope&) = delete;

 private:
  LookupCaches& caches_;
};

// Drops every answer kept for the running build (the data changed under it).
void forget_build_answers(SciPyCSCCodeGenerator& gen);

// The generator's caches (made on first use).
LookupCaches& lookup_caches(SciPyCSCCodeGenerator& gen);

// The first declaration named `name` and, unless `decl_type` is empty, of that type; None when
// there is none. The same answer as the generator's _find_decl, from an index built once.
Value find_decl_fast(SciPyCSCCodeGenerator& gen, const Value& name,
                     std::string_view decl_type = {});

// list.index(x): the position of the first element equal to `x` in the list or tuple `seq`.
std::optional<std::size_t> first_position(LookupCaches& caches, const Value& seq, const Value& x);

// Whether any key of the dict `d` is a tuple.
bool has_tuple_key(LookupCaches& caches, const Value& d);

// The first column (in column order) that begins with `name` + "_" and equals `vname` once every
// "(" and ")" is removed from both.
std::optional<std::string> paren_blind_column(LookupCaches& caches, const VarIndices& columns,
                                              const std::string& name, const std::string& vname);

}  // namespace zelmar::sparse_emitter
