// Indexes that keep name resolution linear on large models: positions of set elements, whether a
// data mapping has tuple keys, and column names compared without parentheses. Each is built once
// per data object (held by reference, so its identity stays valid) and rebuilt when the object's
// size changes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "shared_types/value.hpp"
#include "sparse_emitter/types.hpp"

namespace zelmar::sparse_emitter {

class SciPyCSCCodeGenerator;

// What the declarations say about a name used with indices (x[i][j]), as the evaluator of indexed
// names reads them: the first declaration of the name and what follows from it.
struct IndexedNameFacts {
  Value decl;                      // None when nothing is declared under the name
  Value decl_dims;                 // its dimensions (an empty list when it has none)
  bool over_tuple_set = false;     // one dimension, over a declared set of tuples
  bool parameter = false;          // a parameter declaration of any kind
  bool any_set_dimension = false;  // some dimension over a named set (or dimensions of odd shape)
  Value map_key;                   // the data key "<name>__map" (parameters)
};

// The columns of an indexed variable over integer ranges, made in one run: the column of index
// (v1, ..., vk) is entry first + the offset of (v1 - lo1, ..., vk - lok) in the product, as long
// as the column index keeps the revision it had then.
struct ColumnGrid {
  std::size_t first = 0;
  std::uint64_t revision = 0;
  std::vector<std::pair<std::int64_t, std::int64_t>> spans;  // (lo, count) per dimension
  // Whether each entry of the grid holds its own position as its column (under `revision`).
  bool entries_are_columns = false;

  // The column-index entry of the integer index `index` (n values), or npos when the grid does
  // not hold it or no longer holds under `revision`.
  static constexpr std::size_t npos = static_cast<std::size_t>(-1);
  std::size_t entry_of(const std::int64_t* index, std::size_t n, std::uint64_t now) const {
    if (revision != now || spans.size() != n) return npos;
    const std::size_t offset = offset_of(spans.data(), index, n);
    return offset == npos ? npos : first + offset;
  }
  // The place of `index` in a grid of the `n` spans `spans`, first dimension slowest; npos
  // outside it.
  static std::size_t offset_of(const std::pair<std::int64_t, std::int64_t>* spans,
                               const std::int64_t* index, std::size_t n) {
    std::size_t offset = 0;
    for (std::size_t d = 0; d < n; ++d) {
      const auto [lo, count] = spans[d];
      if (index[d] < lo || index[d] - lo >= count) return npos;
      offset = offset * static_cast<std::size_t>(count) + static_cast<std::size_t>(index[d] - lo);
    }
    return offset;
  }
};

// How the evaluator takes one indexed-name node while a build runs, decided once per node: each
// index a loop variable or name (looked up as an index) or a number literal, and the name a
// parameter (positional data) or anything else (a column, by the variable resolution first).
struct IndexedNamePlan {
  Value node;           // the node itself, so that its identity cannot be reused
  bool usable = false;  // false: the node takes the general path
  bool parameter = false;
  struct Dim {
    bool literal = false;
    Value value;  // the literal's index value, or the name to look up
  };
  std::vector<Dim> dims;

  // Learned on first use, for integer indices (valid while the build runs; see BuildMemo):
  // a variable's grids,
  bool grids_known = false;
  std::vector<std::shared_ptr<const ColumnGrid>> grids;
  // a parameter's nested-list data and the first position of each dimension,
  bool data_known = false;
  Value data;  // None when the data are no nested lists (the general path reads them)
  std::vector<std::int64_t> starts;
  // and whether some column name begins with the parameter's name + "_" (as of `heads`).
  std::uint64_t heads = 0;
  bool name_has_columns = true;
};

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

  // The column grids of each variable name (see ColumnGrid).
  std::unordered_map<std::string, std::vector<std::shared_ptr<const ColumnGrid>>> column_grids;

  // Set while generate_code runs: the script driver writes the column lines (var_names, bounds,
  // integrality) again at the end whenever there is a column, so rewriting them on the way is
  // wasted (see FinalColumnLines).
  bool final_column_lines = false;
  // The objective line as the objective section wrote it: its position in the line buffer, its
  // length and the vector it shows, so that a rewrite of an unchanged line can be skipped.
  std::size_t c_line = static_cast<std::size_t>(-1);
  std::size_t c_line_size = 0;
  std::vector<double> c_written;

  // Lines whose text generate_code writes straight into the script as it joins it (the alias
  // comments, the objective vector): at millions of columns each would otherwise be made whole,
  // held beside everything built after it, then copied. Each stands in the line buffer as an
  // empty line at `at`; the list is in buffer order. Only made while final_column_lines is set.
  struct JoinedLine {
    std::size_t at;
    std::function<void(std::string&)> write;
    std::size_t room;  // at least the length of the text
  };
  std::vector<JoinedLine> joined_lines;
  // Whether the objective line is one of them (the constraint build then leaves it alone).
  bool c_joined = false;

  // Answers kept while a build of the generator runs (see BuildScope); empty outside one.
  struct BuildMemo {
    int depth = 0;
    // First position of each dimension of a parameter's positional (list) data, by parameter.
    std::unordered_map<std::string, std::vector<std::optional<std::int64_t>>> list_starts;
    // What the declarations say about each name used with indices.
    std::unordered_map<std::string, IndexedNameFacts> indexed_names;
    // The plan of each indexed-name node evaluated so far, by node identity.
    std::unordered_map<const void*, IndexedNamePlan> plans;
    // Stamps over the column-index entries, for telling whether a planned sum repeats a column.
    std::vector<std::uint32_t> planned_columns_seen;
    std::uint32_t planned_columns_stamp = 0;
    // The integer domain of each iterator range a sum plan read that depends on no bound name (the
    // same for every row of a forall), by range node identity.
    struct PlanDomain {
      Value node;  // keeps the node alive, so that its identity cannot be reused
      std::vector<std::int64_t> values;
      bool increasing = true;
    };
    std::unordered_map<const void*, PlanDomain> plan_domains;
    void clear() {
      list_starts.clear();
      indexed_names.clear();
      plans.clear();
      plan_domains.clear();
      std::vector<std::uint32_t>().swap(planned_columns_seen);  // one stamp per column
      planned_columns_stamp = 0;
    }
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

// Marks the run of generate_code for as long as it lives (see LookupCaches::final_column_lines).
class FinalColumnLines {
 public:
  explicit FinalColumnLines(SciPyCSCCodeGenerator& gen);
  ~FinalColumnLines();
  FinalColumnLines(const FinalColumnLines&) = delete;
  FinalColumnLines& operator=(const FinalColumnLines&) = delete;

 private:
  LookupCaches& caches_;
  bool previous_;
};

// Drops every answer kept for the running build (the data changed under it).
void forget_build_answers(SciPyCSCCodeGenerator& gen);

// Appends the stand-in of a joined line to the generator's line buffer: `write` writes its text
// when the script is joined (see LookupCaches::joined_lines), `room` at least its length.
void add_joined_line(SciPyCSCCodeGenerator& gen, std::function<void(std::string&)> write,
                     std::size_t room);

// Records that the columns of `name` over the integer ranges `spans` (lo, count) were just
// appended to the column index, in product order from entry `first` on; `entries_are_columns`:
// each of them was given its own entry position as its column.
void note_column_grid(SciPyCSCCodeGenerator& gen, const std::string& name, std::size_t first,
                      std::vector<std::pair<std::int64_t, std::int64_t>> spans,
                      bool entries_are_columns = false);
// The entry of the column index named name + "_" + the printed index values joined by "_", when a
// recorded grid holds it (integer values inside its ranges); nullopt says nothing either way.
std::optional<std::size_t> grid_column(SciPyCSCCodeGenerator& gen, const std::string& name,
                                       const std::vector<Value>& index);

// Plans take at most this many indices.
inline constexpr std::size_t kMaxPlannedDims = 8;

// The plan of the indexed-name node `expr` for the running build (made on first use), or null
// when the node takes the general path now: outside a build, with the debug log on (it records
// each step of the general path), with a resolution installed by a caller in place of the
// default one, or when the node is not of a planned shape.
IndexedNamePlan* indexed_name_plan(SciPyCSCCodeGenerator& gen, const Value& expr);
// What the evaluator answers for a planned parameter node `name` at the integer index `index` (n
// values): the element of its nested-list data; nullopt when the evaluator would take its
// general path instead.
std::optional<double> planned_parameter_value(SciPyCSCCodeGenerator& gen, IndexedNamePlan& plan,
                                              const std::string& name, const std::int64_t* index,
                                              std::size_t n);
// The same for a planned node of a variable: the column-index entry of its column in a grid.
std::optional<std::size_t> planned_column_entry(SciPyCSCCodeGenerator& gen, IndexedNamePlan& plan,
                                                const std::string& name, const std::int64_t* index,
                                                std::size_t n);

// The facts of the indexed name `name`: made in `scratch`, or kept for the rest of a build.
const IndexedNameFacts& indexed_name_facts(SciPyCSCCodeGenerator& gen, const Value& name,
                                           IndexedNameFacts& scratch);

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
