// Checks of the data against the declarations: every value of the declared type, arrays of the
// declared dimensions and sizes, keyed arrays with exactly the declared keys, sets of elements of
// the declared type, and no data for names the model does not take from the data.
#include <cmath>

#include "platform/compiler/core/mod_errors.hpp"
#include "platform/compiler/core/model_analyzer.hpp"
#include "shared_types/pytext.hpp"

namespace zelmar::platform::mod {

namespace {

// A value as messages show it, in the model's notation: 3, 2.5, "a", <1, "a">.
std::string show(const Value& v) {
  if (v.is_str()) return "\"" + v.as_str() + "\"";
  if (v.is_bool()) return v.as_bool() ? "true" : "false";
  if (v.is_tuple()) {
    std::string s = "<";
    for (std::size_t i = 0; i < v.size(); ++i) s += (i ? ", " : "") + show(v[i]);
    return s + ">";
  }
  // Arrays, sets and dicts are only named, never written out, so a message stays short however
  // large the data is.
  if (v.is_list()) return "an array or set";
  // A range is also a dict, told from a keyed array only by its "type" entry.
  if (v.is_dict()) return v.get("type") == Value("range_data") ? "a range" : "a keyed array";
  return py_repr(v);
}

// Works from the written form, because the value alone cannot tell an array from a set: both are
// lists.
std::string kind_phrase(DatValueKind k) {
  switch (k) {
    case DatValueKind::Number:
      return "a number";
    case DatValueKind::String:
      return "a text";
    case DatValueKind::Tuple:
      return "a tuple";
    case DatValueKind::Array:
      return "an array [...]";
    case DatValueKind::Set:
      return "a set {...}";
    case DatValueKind::KeyedArray:
      return "a keyed array #[...]#";
    case DatValueKind::Range:
      return "a range lo..hi";
  }
  return "a value";
}

std::string dim_phrase(const DimInfo& dim) {
  if (dim.kind == DimInfo::Kind::Set) return "the set " + quoted(dim.label);
  if (!dim.range_name.empty())
    return "the range " + quoted(dim.range_name) + " (" + std::to_string(dim.lo) + ".." +
           std::to_string(dim.hi) + ")";
  return "the range " + dim.label;
}

bool key_in_dim(const DimInfo& dim, const Value& k) {
  if (dim.kind == DimInfo::Kind::Set) return dim.set && dim.set->position_of(k).has_value();
  // A float may serve as a key of a range if it is whole: 2.0 passes, 2.5 does not.
  if (!(k.is_int() || (k.is_float() && std::floor(k.as_float()) == k.as_float()))) return false;
  double d = k.as_float();
  // Integers are compared a second time as integers, since a double rounds above 2^53: with hi =
  // 2^53, the key 2^53 + 1 rounds down to hi and passes the first test, and only the second
  // refuses it.
  return d >= static_cast<double>(dim.lo) && d <= static_cast<double>(dim.hi) &&
         (!k.is_int() || (k.as_int() >= dim.lo && k.as_int() <= dim.hi));
}

}  // namespace

// Returns an empty string when the value fits, otherwise a phrase without the data's name, which
// the callers put in front.
std::string ModelAnalyzer::leaf_problem(const Value& v, const Type& t) const {
  switch (t.base) {
    case Type::Base::Int:
      if (!v.is_int()) return show(v) + " is not an integer";
      if (t.plus && v.as_int() < 0) return show(v) + " is negative, but the type is int+";
      return "";
    case Type::Base::Float:
      // An integer is accepted for a float type; the value itself is not converted here.
      if (!v.is_int() && !v.is_float()) return show(v) + " is not a number";
      if (t.plus && v.as_float() < 0) return show(v) + " is negative, but the type is float+";
      return "";
    case Type::Base::String:
      if (!v.is_str()) return show(v) + " is not a text";
      return "";
    case Type::Base::Tuple: {
      if (!v.is_tuple()) return show(v) + " is not a tuple";
      // Without a tuple definition to compare with, any tuple passes.
      if (!t.tuple) return "";
      if (v.size() != t.tuple->fields.size())
        return show(v) + " has " + std::to_string(v.size()) + " field" +
               (v.size() == 1 ? "" : "s") + ", but the tuple type " + quoted(t.tuple->name) +
               " has " + std::to_string(t.tuple->fields.size());
      // Only the first faulty field is reported. Nested tuples add one "the field ... of ..." per
      // level, so the message leads down to the bad value.
      for (std::size_t i = 0; i < v.size(); ++i) {
        std::string p = leaf_problem(v[i], t.tuple->fields[i].type);
        if (!p.empty())
          return "the field " + quoted(t.tuple->fields[i].name) + " of " + show(v) + ": " + p;
      }
      return "";
    }
    default:
      return "";
  }
}

// Checks `v` against the dimensions from `d` on; `path` is the item's name as messages write it.
// `steps` is the same place as positions: unchanged when the result is empty, and left pointing at
// the faulty item when it is not, so callers can find it in the source.
std::string ModelAnalyzer::array_problem(const Symbol& sym, const Value& v, std::size_t d,
                                         const std::string& path, std::vector<DatItemStep>& steps) {
  if (d == sym.dims.size()) {
    std::string p = leaf_problem(v, sym.type);
    return p.empty() ? p : "wrong value for " + quoted(path) + ": " + p;
  }
  const DimInfo& dim = sym.dims[d];
  std::size_t n = dim.size();
  // The path of an item is only spelled out when it has a fault.
  auto item_path = [&](const Value& index) { return path + "[" + show(index) + "]"; };
  if (v.is_list()) {
    if (v.size() != n)
      return "the data for " + quoted(path) + " has " + std::to_string(v.size()) + " item" +
             (v.size() == 1 ? "" : "s") + ", but " + dim_phrase(dim) + " has " + std::to_string(n) +
             (dim.kind == DimInfo::Kind::Set ? " element" : " value") + (n == 1 ? "" : "s");
    const auto& items = v.items();
    for (std::size_t i = 0; i < items.size(); ++i) {
      bool leaf = d + 1 == sym.dims.size();
      // Good leaves are passed here without building an index or a path string, which matters in
      // large arrays. A bad leaf goes on into the recursion, which checks it again and words the
      // message.
      if (leaf && leaf_problem(items[i], sym.type).empty()) continue;
      // Items of a plain list belong to the dimension's values in order: over a range 5..8, the
      // item at position 2 has index 7.
      Value index = dim.kind == DimInfo::Kind::Set ? dim.set->value[i]
                                                   : Value(dim.lo + static_cast<std::int64_t>(i));
      steps.push_back(DatItemStep{i, false});
      std::string p = array_problem(sym, items[i], d + 1, item_path(index), steps);
      // Returning before pop_back is what keeps the path to the fault in `steps`.
      if (!p.empty()) return p;
      steps.pop_back();
    }
    return "";
  }
  if (v.is_dict() && v.get("type") != Value("range_data")) {
    std::size_t position = 0;
    for (const auto& [key, val] : v.as_dict()) {
      if (!key_in_dim(dim, key)) {
        // Marks the key rather than its value, so the error can point at the key.
        steps.push_back(DatItemStep{position, true});
        return "the data for " + quoted(path) + " has the key " + show(key) + ", which is not in " +
               dim_phrase(dim);
      }
      steps.push_back(DatItemStep{position++, false});
      std::string p = array_problem(sym, val, d + 1, item_path(key), steps);
      if (!p.empty()) return p;
      steps.pop_back();
    }
    // Each key is known to belong to the dimension by now, so a smaller count means some are
    // missing: keys 1 and 3 over 1..3 give "2 of the 3 values".
    if (v.size() != n)
      return "the data for " + quoted(path) + " gives " + std::to_string(v.size()) + " of the " +
             std::to_string(n) + " values over " + dim_phrase(dim);
    return "";
  }
  // Also reached when the data has too few levels: for two dimensions, [1, 2] fails here at its
  // first item, where a number stands in place of a row.
  return "the data for " + quoted(path) + " must be an array over " + dim_phrase(dim) + ", not " +
         show(v);
}

void ModelAnalyzer::check_scalar_data(const Symbol& sym, const DatEntry& e, const Value& v) {
  // The written form is tested first, so a tuple or an array gets a message about its shape rather
  // than its type.
  if (e.kind != DatValueKind::Number && e.kind != DatValueKind::String)
    fail_data(e, quoted(sym.name) + " is a single " + sym.type.describe() +
                     ", but the data gives " + kind_phrase(e.kind));
  std::string p = leaf_problem(v, sym.type);
  if (!p.empty())
    fail_data(e, "wrong value for " + quoted(sym.name) + ": " + p + " (it is declared " +
                     sym.type.describe() + ")");
}

void ModelAnalyzer::check_array_data(const Symbol& sym, const DatEntry& e, const Value& v) {
  // array_problem sees only a list and would take a set of the right size, so the written form has
  // to be tested here. The message reads dims[0]: the symbol must have at least one dimension.
  if (e.kind != DatValueKind::Array && e.kind != DatValueKind::KeyedArray)
    fail_data(e, quoted(sym.name) + " is an array over " + dim_phrase(sym.dims[0]) +
                     ", but the data gives " + kind_phrase(e.kind));
  std::vector<DatItemStep> steps;
  std::string p = array_problem(sym, v, 0, sym.name, steps);
  if (!p.empty()) fail_data(e, p, steps);
}

void ModelAnalyzer::check_set_data(const Symbol& sym, const DatEntry& e, const Value& v) {
  if (e.kind != DatValueKind::Set || !v.is_list())
    fail_data(e, quoted(sym.name) + " is a set: write its elements in braces, e.g. " + sym.name +
                     " = {...}; (the data gives " + kind_phrase(e.kind) + ")");
  const auto& elements = v.items();
  for (std::size_t i = 0; i < elements.size(); ++i) {
    std::string p = leaf_problem(elements[i], sym.type);
    // The index counts elements as the list holds them, with repeats already dropped, which is how
    // DatItemStep counts them too.
    if (!p.empty())
      fail_data(e, "wrong element of the set " + quoted(sym.name) + ": " + p, {DatItemStep{i}});
  }
}

void ModelAnalyzer::check_inline_value(const Symbol& sym, Pos pos, ExprId init_expr,
                                       const Value& v) {
  // The value comes from the model, so faults are placed by `pos` instead of a data entry.
  std::string p;
  if (sym.dims.empty()) {
    p = leaf_problem(v, sym.type);
    if (!p.empty())
      p = "wrong value for " + quoted(sym.name) + ": " + p + " (it is declared " +
          sym.type.describe() + ")";
  } else {
    std::vector<DatItemStep> steps;
    p = array_problem(sym, v, 0, sym.name, steps);
    // An array written out in the model: the item at fault is marked as the data's would be.
    for (const DatItemStep& step : steps) {
      if (init_expr == NO_EXPR) break;
      const Expr& x = syn_.at(init_expr);
      // The walk goes only as deep as literals are written out. In [[1, 2], [3, "a"]] the steps 1,
      // 1 lead to "a"; where another kind of expression stands, `pos` stays at the deepest item
      // reached.
      if (x.kind != ExprKind::ArrayLiteral || step.position >= x.args.size()) break;
      init_expr = x.args[step.position];
      pos = syn_.at(init_expr).start;
    }
  }
  if (!p.empty()) fail(pos, p);
}

void ModelAnalyzer::check_unused_data() {
  for (const DatEntry& e : dat_.entries) {
    const Symbol* s = syms_.find(e.name);
    // fail_data must not return here, since `s` is read right after.
    if (!s)
      fail_data(e, quoted(e.name) + " is given in the data, but the model does not declare it");
    // These symbols may take their value from the data, so an entry for them is in order.
    if (s->external) continue;
    std::string what;
    switch (s->kind) {
      case SymKind::Dvar:
        what = "is a decision variable; the data cannot give it";
        break;
      case SymKind::Dexpr:
        what = "is a dexpr; the data cannot give it";
        break;
      case SymKind::TupleType:
        what = "is a tuple type; the data cannot give it";
        break;
      case SymKind::Result:
        what = "is computed from the solution; the data cannot give it";
        break;
      default:
        what = "gets its value in the model (line " + std::to_string(s->line) +
               "); write '= ...' there to take it from the data";
        break;
    }
    fail_data(e, quoted(e.name) + " is given in the data, but it " + what);
  }
}

}  // namespace zelmar::platform::mod
