// Indexed decision variables: one column per element of a single named set, or per combination of
// the values of ranges, named ranges and sets, named as name resolution expects to find them.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "shared_types/pytext.hpp"
#include "shared_types/utf8.hpp"
#include "shared_types/work_stop.hpp"
#include "sparse_emitter/big_blocks.hpp"
#include "sparse_emitter/columns_support.hpp"
#include "sparse_emitter/eval_support.hpp"
#include "sparse_emitter/lookup_caches.hpp"
#include "sparse_emitter/sparse_emitter.hpp"
#include "sparse_emitter/tuple_set_reader.hpp"

namespace zelmar::sparse_emitter {

namespace {

bool is_tuple_set_decl(const Value& decl) {
  const std::string t = node_type(decl);
  return t == "set_of_tuples" || t == "set_of_tuples_external";
}

// Python's iteration over a stored collection. A set kept as the record {"elements": [...]} gives
// its elements (iterating the record itself would give its field names, which are no elements).
std::vector<Value> elements_of(const Value& collection) {
  switch (collection.kind()) {
    case Kind::None:
      return {};
    case Kind::List:
    case Kind::Tuple:
      return collection.items();
    case Kind::Dict: {
      if (collection.has("elements") && !is_text(collection.get("type"), "range_data"))
        return elements_of(collection.at("elements"));
      std::vector<Value> keys;
      keys.reserve(collection.size());
      for (const auto& kv : collection.as_dict()) keys.push_back(kv.first);
      return keys;
    }
    case Kind::Str: {
      std::vector<Value> chars;
      const std::string& s = collection.as_str();
      for (std::size_t i = 0; i < s.size();) {
        std::size_t start = i;
        utf8_decode_one(s, i);
        chars.emplace_back(s.substr(start, i - start));
      }
      return chars;
    }
    default:
      throw TypeError(std::string("'") + collection.type_name() + "' object is not iterable");
  }
}

// The elements of the named set `set_name`: a set of tuples through the tuple-set reader, else
// the data mapping's entry, else the declaration's own value (an empty list without one).
std::vector<Value> set_elements(SciPyCSCCodeGenerator& gen, const Value& set_name,
                                const Value& set_decl) {
  if (is_tuple_set_decl(set_decl))
    return elements_of(read_tuple_set(printed(set_name), gen.ast, gen.data_dict));
  if (const Value* stored = gen.data_dict.as_dict().find(set_name)) return elements_of(*stored);
  if (!set_decl.is_none()) {
    Value declared = set_decl.get("value");
    return declared.truthy() ? elements_of(declared) : std::vector<Value>{};
  }
  return {};
}

// Room for `extra` more columns in the three lists and the column index, growing geometrically
// so that many small declarations never make the lists reallocate once each.
void reserve_columns(SciPyCSCCodeGenerator& gen, std::vector<std::string>& names,
                     std::vector<BoundPair>& entries, std::vector<int>& flags, std::size_t extra) {
  reserve_more(names, extra);
  reserve_more(entries, extra);
  reserve_more(flags, extra);
  gen.var_indices.reserve(gen.var_indices.size() + extra);
}

std::string values_text(const std::vector<Value>& values) {
  std::string out = "[";
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (i) out += ", ";
    py_repr_to(out, values[i]);
  }
  return out + "]";
}

// One column per element of the single named set `set_name`: a tuple in its literal form in
// brackets, anything else after "_".
void add_element_columns(SciPyCSCCodeGenerator& gen, const Value& decl, const std::string& name,
                         const ColumnKind& kind, const Value& set_name,
                         std::vector<std::string>& names, std::vector<BoundPair>& entries,
                         std::vector<int>& flags) {
  logging::Logger& log = sparse_log();
  const bool debug = log.is_enabled_for(logging::DEBUG);
  Value set_decl = find_decl_fast(gen, set_name);
  std::vector<Value> elements = set_elements(gen, set_name, set_decl);
  check_new_columns(gen, gen.var_indices.size(), elements.size(), decl,
                    "one per element of " + printed(set_name));
  if (debug)
    log.debug("[SciPyCSCCodeGenerator] Elements for " + name + " over " + printed(set_name) + ": " +
              values_text(elements));
  reserve_columns(gen, names, entries, flags, elements.size());
  std::string column;
  for (const Value& element : elements) {
    column.assign(name);
    if (element.is_tuple()) {
      column += '[';
      py_repr_to(column, element);
      column += ']';
    } else {
      column += '_';
      py_str_to(column, element);
    }
    if (!add_model_column(gen, column, kind, names, entries, flags))
      throw duplicate_column_error(column, decl, element);
  }
}

// One run of _handle_indexed_variable_declaration over ranges, named ranges and sets: the values
// of each dimension, the declaration's comment line, and one column per combination of values.
class ProductColumns {
 public:
  ProductColumns(SciPyCSCCodeGenerator& gen, const Value& decl, const std::string& name,
                 const ColumnKind& kind, std::vector<std::string>& names,
                 std::vector<BoundPair>& entries, std::vector<int>& flags)
      : gen_(gen),
        decl_(decl),
        name_(name),
        kind_(kind),
        names_(names),
        entries_(entries),
        flags_(flags),
        log_(sparse_log()),
        debug_(log_.is_enabled_for(logging::DEBUG)) {}

  // The values (or the integer span) and the script text of every dimension.
  void read_dimensions(const std::vector<Value>& dim_list) {
    for (const Value& dim : dim_list) {
      const Value& dim_type = dim.at("type");
      const std::string dt = dim_type.is_str() ? dim_type.as_str() : std::string();
      if (dt == "range_index") {
        integer_range(dim.at("start"), dim.at("end"), "Range");
      } else if (dt == "named_range_dimension") {
        const Value& range_name = dim.at("name");
        Value range_decl = find_decl_fast(gen_, range_name, "range_declaration_inline");
        if (range_decl.is_none()) throw gen_._not_found_error(Value("range"), range_name);
        integer_range(range_decl.at("start"), range_decl.at("end"), "Named range");
      } else if (dt == "named_set_dimension") {
        const Value& set_name = dim.at("name");
        // The declaration's own value counts here as well as for a single set: a set that the
        // data does not hold would otherwise leave the variable without any column.
        std::vector<Value> values = set_elements(gen_, set_name, find_decl_fast(gen_, set_name));
        if (debug_)
          log_.debug("[SciPyCSCCodeGenerator] Named set for " + name_ + ": " + values_text(values));
        int_spans_.emplace_back(std::nullopt);
        value_lists_.push_back(std::move(values));
        dim_texts_.push_back(printed(set_name));
      }
    }
  }

  void write_comment() {
    std::string comment = "# OPL: dvar " + printed(decl_.get("var_type")) + " " + name_ + "[";
    for (std::size_t i = 0; i < dim_texts_.size(); ++i) {
      if (i) comment += ", ";
      comment += dim_texts_[i];
    }
    comment += "]";
    gen_._add_code_line(std::move(comment));
  }

  void add_columns() {
    // Column names of the product, first dimension slowest: each value's printed form once, and
    // each name built from the shared prefix of the dimensions that did not change.
    const std::size_t k = value_lists_.size();
    std::uint64_t total = 1;
    std::string shape;
    for (std::size_t d = 0; d < k; ++d) {
      const std::uint64_t n = int_spans_[d] ? static_cast<std::uint64_t>(int_spans_[d]->second)
                                            : value_lists_[d].size();
      if (n == 0) return;
      total = total > UINT64_MAX / n ? UINT64_MAX : total * n;
      shape += (d ? " x " : "") + std::to_string(n);
    }
    check_new_columns(gen_, gen_.var_indices.size(), total, decl_, shape);
    for (std::size_t d = 0; d < k; ++d) {
      if (!int_spans_[d]) continue;
      const auto [lo, count] = *int_spans_[d];
      std::vector<Value>& values = value_lists_[d];
      values.reserve(static_cast<std::size_t>(count));
      for (std::int64_t i = 0; i < count; ++i) values.emplace_back(lo + i);
    }
    std::vector<std::vector<std::string>> parts(k);
    for (std::size_t d = 0; d < k; ++d) {
      parts[d].reserve(value_lists_[d].size());
      for (const Value& v : value_lists_[d]) parts[d].push_back(py_str(v));
    }
    // (A product too large to hold fails while it grows, not in the reservation.)
    const std::size_t room = std::min<std::size_t>(total, std::size_t{1} << 24);
    reserve_columns(gen_, names_, entries_, flags_, room);

    std::vector<std::size_t> at(k, 0);
    std::vector<std::size_t> prefix(k + 1, 0);
    std::string column = name_ + "_";
    prefix[0] = column.size();
    std::size_t changed = 0;  // first dimension whose value changed since the last name
    const std::size_t first_entry = gen_.var_indices.size();
    // Over integer ranges the names differ from one another, and when no earlier column begins
    // with name + "_" none of them can be taken already: they are added without a search each, and
    // their bounds and flags in one go.
    bool all_ranges = true;
    for (const auto& span : int_spans_) all_ranges = all_ranges && span.has_value();
    const bool fresh = all_ranges && !debug_ && !gen_.var_indices.may_have_indexed_names(name_) &&
                       gen_.var_indices.size() == names_.size();
    bool done = false;
    while (!done) {
      poll_stop();
      column.resize(prefix[changed]);
      for (std::size_t d = changed; d < k; ++d) {
        if (d) column += '_';
        column += parts[d][at[d]];
        prefix[d + 1] = column.size();
      }
      if (debug_) log_.debug("[SciPyCSCCodeGenerator] Adding range-indexed variable: " + column);
      if (fresh) {
        gen_.var_indices.append_absent(column, static_cast<std::int64_t>(names_.size()),
                                       std::string_view(column).substr(0, name_.size() + 1));
        names_.push_back(column);
      } else if (!add_model_column(gen_, column, kind_, names_, entries_, flags_)) {
        std::vector<Value> combination;
        for (std::size_t d = 0; d < k; ++d) combination.push_back(value_lists_[d][at[d]]);
        Value index = k == 1 ? combination[0] : Value::tuple(std::move(combination));
        throw duplicate_column_error(column, decl_, index);
      }
      std::size_t d = k;
      while (d > 0) {
        --d;
        if (++at[d] < value_lists_[d].size()) break;
        at[d] = 0;
        if (d == 0) done = true;
      }
      if (k == 0) break;
      changed = d;
    }
    if (fresh) {
      entries_.insert(entries_.end(), total, kind_.bounds);
      flags_.insert(flags_.end(), total, kind_.integral);
    }
    if (k == 0) return;

    // Over integer ranges alone, the columns just made form a grid that name resolution can index
    // without spelling and searching each name.
    std::vector<std::pair<std::int64_t, std::int64_t>> spans;
    for (const auto& span : int_spans_) {
      if (!span) return;
      spans.push_back(*span);
    }
    // The columns appended without a search took the next position each, as their entries did.
    if (gen_.var_indices.size() - first_entry == total)
      note_column_grid(gen_, name_, first_entry, spans, fresh);
  }

 private:
  void integer_range(const Value& start_node, const Value& end_node, const char* what) {
    Value start = gen_._eval_bound(start_node);
    Value end = gen_._eval_bound(end_node);
    if (debug_)
      log_.debug(std::string("[SciPyCSCCodeGenerator] ") + what + " for " + name_ +
                 ": start=" + printed(start) + ", end=" + printed(end));
    std::int64_t lo = int_conversion(start);
    std::int64_t hi = int_conversion(end);
    // The values are made once every dimension's size is known and the columns fit.
    const std::uint64_t count =
        hi >= lo ? static_cast<std::uint64_t>(hi) - static_cast<std::uint64_t>(lo) + 1 : 0;
    int_spans_.emplace_back(
        std::make_pair(lo, static_cast<std::int64_t>(std::min<std::uint64_t>(count, INT64_MAX))));
    value_lists_.emplace_back();
    dim_texts_.push_back("range(" + gen_._emit_symbolic_expr(start_node) + ", " +
                         gen_._emit_symbolic_expr(end_node) + " + 1)");
  }

  SciPyCSCCodeGenerator& gen_;
  const Value& decl_;
  const std::string& name_;
  const ColumnKind& kind_;
  std::vector<std::string>& names_;
  std::vector<BoundPair>& entries_;
  std::vector<int>& flags_;
  logging::Logger& log_;
  const bool debug_;
  std::vector<std::vector<Value>> value_lists_;
  std::vector<std::string> dim_texts_;
  // (lo, count) of each dimension over an integer range; none for a dimension over a set.
  std::vector<std::optional<std::pair<std::int64_t, std::int64_t>>> int_spans_;
};

}  // namespace

void SciPyCSCCodeGenerator::_handle_indexed_variable_declaration(const Value& decl,
                                                                 std::vector<std::string>& names,
                                                                 std::vector<BoundPair>& entries,
                                                                 std::vector<int>& flags) {
  const Value& name_value = decl.at("name");
  const Value& dims = decl.at("dimensions");
  const std::string name = printed(name_value);
  logging::Logger& log = sparse_log();
  const bool debug = log.is_enabled_for(logging::DEBUG);
  if (debug)
    log.debug("[SciPyCSCCodeGenerator] _handle_indexed_variable_declaration: name=" + name +
              ", dims=" + printed(dims));
  const std::vector<Value>& dim_list = dims.items();
  const ColumnKind kind = column_kind(decl.get("var_type"));

  if (dim_list.size() == 1 && node_type(dim_list[0]) == "named_set_dimension") {
    add_element_columns(*this, decl, name, kind, dim_list[0].at("name"), names, entries, flags);
    return;
  }

  if (debug) log.debug("[SciPyCSCCodeGenerator] Fallback for " + name + ", dims=" + printed(dims));
  ProductColumns product(*this, decl, name, kind, names, entries, flags);
  product.read_dimensions(dim_list);
  product.write_comment();
  product.add_columns();
}

}  // namespace zelmar::sparse_emitter
