// Large tables of numbers in the script's data, written as one text of their literals that the
// script reads back (python/tables.py), where a literal of a million numbers costs Python
// gigabytes to compile: nested lists of numbers, and mappings of numbers whose keys are a range
// of integers or the product of such ranges and lists of labels, in the order the product takes.
#include <unordered_map>

#include "grb_emitter/data_section.hpp"
#include "shared_types/pytext.hpp"
#include "shared_types/script_text.hpp"

namespace zelmar::grb_emitter::data_section {

namespace {

// A number of the table: an int or a float (a bool keeps its literal, True or False).
bool plain_number(const Value& v) { return (v.is_int() && !v.is_bool()) || v.is_float(); }

// The call that reads `values` back: the text of their literals, the shape of the nesting and
// whether all are floats (True), all ints (False) or both (None).
std::string numbers_call(const std::vector<const Value*>& values,
                         const std::vector<std::size_t>& shape) {
  bool ints = false, floats = false;
  std::string text;
  text.reserve(values.size() * 8);
  for (std::size_t k = 0; k < values.size(); ++k) {
    if (k) text += ' ';
    if (values[k]->is_float()) {
      floats = true;
      py_float_repr_to(text, values[k]->as_float());
    } else {
      ints = true;
      text += std::to_string(values[k]->as_int());
    }
  }
  // The nesting of lists of two or more levels; a flat list or a mapping's values: ().
  std::string levels = "(";
  for (std::size_t k = 0; k < shape.size() && shape.size() > 1; ++k)
    levels += (k ? ", " : "") + std::to_string(shape[k]);
  levels += ")";
  const char* kind = ints == floats ? "None" : floats ? "True" : "False";
  return "_zm_numbers('" + text + "', " + levels + ", " + kind + ")";
}

// The leaves of nested lists of one length per level, all numbers, with that shape; false for
// any other value.
bool rectangular(const Value& v, std::size_t depth, std::vector<std::size_t>& shape,
                 std::vector<const Value*>& leaves) {
  if (!v.is_list()) {
    if (depth != shape.size() || !plain_number(v)) return false;
    leaves.push_back(&v);
    return true;
  }
  if (depth == shape.size()) shape.push_back(v.size());
  if (depth >= shape.size() || shape[depth] != v.size() || v.size() == 0) return false;
  for (const Value& item : v.items())
    if (!rectangular(item, depth + 1, shape, leaves)) return false;
  return true;
}

// The script text of one level's labels: range(a, b + 1) for consecutive ints, else a list.
std::string labels_text(const std::vector<Value>& labels) {
  bool consecutive = !labels.empty();
  for (std::size_t k = 0; k < labels.size() && consecutive; ++k)
    consecutive = labels[k].is_int() && !labels[k].is_bool() &&
                  labels[k].as_int() == labels[0].as_int() + static_cast<std::int64_t>(k);
  if (consecutive)
    return "range(" + std::to_string(labels.front().as_int()) + ", " +
           std::to_string(labels.back().as_int()) + " + 1)";
  return script_literal(Value::list(labels));
}

}  // namespace

std::optional<std::string> compact_table(const std::vector<Value>& keys,
                                         const std::vector<const Value*>& values) {
  if (keys.size() < kCompactTableNumbers || keys.size() != values.size()) return std::nullopt;
  for (const Value* v : values)
    if (!plain_number(*v)) return std::nullopt;
  // The labels of each place of the keys, in the order they first appear; the keys must be their
  // product, the last place changing fastest.
  // Tuples of any length (one included) come from itertools.product, other keys from the labels.
  const bool tuples = keys[0].is_tuple();
  const std::size_t places = tuples ? keys[0].size() : 1;
  if (places == 0) return std::nullopt;
  std::vector<std::vector<Value>> labels(places);
  auto part = [&](const Value& key, std::size_t p) -> const Value* {
    if (!tuples) return key.is_tuple() ? nullptr : &key;
    if (!key.is_tuple() || key.size() != places) return nullptr;
    return &key.items()[p];
  };
  // The product's period of each place: a place's label changes every `period[p]` keys.
  std::vector<std::size_t> period(places, 1);
  for (std::size_t p = places; p-- > 0;) {
    const Value* first = part(keys[0], p);
    if (!first) return std::nullopt;
    const std::size_t step = p + 1 < places ? period[p + 1] * labels[p + 1].size() : 1;
    period[p] = step;
    for (std::size_t k = 0; k < keys.size(); k += step) {
      const Value* label = part(keys[k], p);
      if (!label) return std::nullopt;
      if (!labels[p].empty() && *label == labels[p][0]) break;
      labels[p].push_back(*label);
    }
  }
  std::size_t product = 1;
  for (const auto& l : labels) product *= l.size();
  if (product != keys.size()) return std::nullopt;
  for (std::size_t k = 0; k < keys.size(); ++k)
    for (std::size_t p = 0; p < places; ++p) {
      const Value* label = part(keys[k], p);
      if (!label || !(*label == labels[p][(k / period[p]) % labels[p].size()])) return std::nullopt;
    }
  std::string index;
  if (!tuples) {
    index = labels_text(labels[0]);
  } else {
    index = "itertools.product(";
    for (std::size_t p = 0; p < places; ++p) index += (p ? ", " : "") + labels_text(labels[p]);
    index += ")";
  }
  return "dict(zip(" + index + ", " + numbers_call(values, {}) + "))";
}

std::optional<std::string> compact_product_table(const Value& value,
                                                 const std::vector<DimLabels>& labels, bool bare) {
  if (labels.empty()) return std::nullopt;
  std::vector<std::size_t> shape;
  std::vector<const Value*> leaves;
  if (!rectangular(value, 0, shape, leaves) || leaves.size() < kCompactTableNumbers ||
      shape.size() != labels.size())
    return std::nullopt;
  std::vector<std::string> texts;
  for (std::size_t d = 0; d < labels.size(); ++d) {
    const DimLabels& l = labels[d];
    if (!l.known() || l.size() != shape[d]) return std::nullopt;
    texts.push_back(l.kind == DimLabels::Kind::Range ? "range(" + std::to_string(l.start) + ", " +
                                                           std::to_string(l.end) + " + 1)"
                                                     : script_literal(Value::list(l.elements)));
  }
  std::string index;
  if (bare && texts.size() == 1) {
    index = texts[0];
  } else {
    index = "itertools.product(";
    for (std::size_t d = 0; d < texts.size(); ++d) index += (d ? ", " : "") + texts[d];
    index += ")";
  }
  return "dict(zip(" + index + ", " + numbers_call(leaves, {}) + "))";
}

std::string table_literal(const Value& v) {
  if (v.is_list()) {
    std::vector<std::size_t> shape;
    std::vector<const Value*> leaves;
    if (rectangular(v, 0, shape, leaves) && leaves.size() >= kCompactTableNumbers)
      return numbers_call(leaves, shape);
  } else if (v.is_dict() && v.size() >= kCompactTableNumbers) {
    std::vector<Value> keys;
    std::vector<const Value*> values;
    keys.reserve(v.size());
    values.reserve(v.size());
    for (const auto& [key, value] : v.as_dict()) {
      keys.push_back(key);
      values.push_back(&value);
    }
    if (std::optional<std::string> text = compact_table(keys, values)) return *text;
  }
  return literal(v);
}

}  // namespace zelmar::grb_emitter::data_section
