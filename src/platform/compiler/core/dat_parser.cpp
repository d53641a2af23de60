// Recursive descent over the .dat grammar:
//
//   file     := { name '=' value [ '..' number ] ';' }
//   value    := number | string | name | array | set | keyed | tuple | named
//   array    := '[' items(value) ']'        set := '{' items(value) '}'
//   keyed    := '#[' items(key ':' value) ']#'
//   tuple    := '<' items(field) '>'        named := '#<' items(name ':' field) '>#'
//   field    := key := number | string | name | tuple | named
//   items(x) := [ x { [','] x } ]           (commas optional, white space enough)
//
// The parser builds the plain values at once; nothing of the text is kept but the values.
#include "platform/compiler/core/dat_parser.hpp"

#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "platform/compiler/core/dat_scanner.hpp"
#include "shared_types/work_stop.hpp"

namespace zelmar::platform {

namespace {

using dat_detail::DatMark;
using dat_detail::DatScanner;

// A tuple type as the schema declares it.
struct TupleType {
  const std::string* name;
  const std::vector<DatTupleField>* fields;
};

// What the schema says about the value being read: the tuple type of its value tuples, and the
// key tuple types of the dimensions of its entry, `dim` being the dimension about to be opened.
struct Context {
  const TupleType* value_type = nullptr;
  const std::vector<std::string>* key_types = nullptr;
  std::size_t dim = 0;
};

std::string place(const DatScanner& sc, const DatMark& m) {
  return "line " + std::to_string(m.line) + ", column " + std::to_string(sc.column_of(m));
}

// Where one item of a container stands: its start and, in a keyed array, its value's start.
struct ItemMarks {
  DatMark item;
  DatMark value;
};

class DatParser {
 public:
  DatParser(std::string_view text, const DatSchema* schema, std::string_view name = {})
      : sc_(text, name), schema_(schema) {}

  DatDocument run() {
    DatDocument doc{Value::dict(), {}};
    Dict& data = doc.data.as_dict();
    for (;;) {
      sc_.skip_space();
      if (sc_.at_end()) break;
      parse_entry(doc, data);
    }
    return doc;
  }

  // dat_item_place: each step reads the items of the container the path is at again, and goes
  // on at the item of the step.
  std::pair<int, int> item_place(const DatEntry& entry, const std::vector<DatItemStep>& path) {
    DatMark at{entry.value_offset, entry.value_line, entry.value_line_start};
    Context ctx = entry_context(entry.name);
    for (const DatItemStep& step : path) {
      sc_.seek(at);
      const char c = sc_.peek();
      const bool keyed = c == '#' && sc_.peek(1) == '[';
      if (c != '[' && c != '{' && !keyed) break;
      std::vector<ItemMarks> items = items_of(ctx, keyed);
      if (step.position >= items.size()) break;
      at = keyed && !step.key ? items[step.position].value : items[step.position].item;
      // An item of an array or a keyed array is the next dimension; a set's element is not.
      if (c != '{') ++ctx.dim;
    }
    return {at.line, sc_.column_of(at)};
  }

 private:
  // Where the items of the array, set or keyed array here stand, read as parse_items reads them
  // (the text was read whole before, so it holds no fault). A set's repeated element is left
  // out, as the set leaves it out.
  std::vector<ItemMarks> items_of(const Context& ctx, bool keyed) {
    const char open = sc_.peek();
    const std::string_view close = keyed ? "]#" : open == '[' ? "]" : "}";
    sc_.advance(keyed ? 2 : 1);
    Context inner = ctx;
    if (open != '{') ++inner.dim;
    TupleType key_type{nullptr, nullptr};
    if (keyed && ctx.key_types && ctx.dim < ctx.key_types->size())
      key_type = find_type((*ctx.key_types)[ctx.dim]);
    std::unordered_set<Value, PyHash, PyEq> seen;
    std::vector<ItemMarks> items;
    for (;;) {
      sc_.skip_space();
      if (sc_.at_end() || sc_.starts_with(close)) return items;
      const DatMark item = sc_.mark();
      if (keyed) {
        parse_atom(key_type.fields ? &key_type : nullptr, 1, "a key");
        sc_.skip_space();
        sc_.advance();  // ':'
        sc_.skip_space();
        items.push_back({item, sc_.mark()});
        parse_value(inner, 1);
      } else {
        Value v = parse_value(inner, 1);
        if (open == '[' || v.is_list() || v.is_dict() || seen.insert(v).second)
          items.push_back({item, item});
      }
      sc_.skip_space();
      if (sc_.peek() == ',') sc_.advance();
    }
  }

  void parse_entry(DatDocument& doc, Dict& data) {
    DatEntry entry;
    const DatMark name_mark = sc_.mark();
    if (!DatScanner::is_ident_start(sc_.peek())) sc_.fail_expected("a data name");
    std::string name(sc_.scan_identifier());
    entry.line = name_mark.line;
    entry.column = sc_.column_of(name_mark);
    Value key(name);
    std::size_t first = data.position(key);
    if (first != Dict::npos)
      sc_.fail(name_mark, "duplicate data for '" + name + "' (first given at line " +
                              std::to_string(doc.entries[first].line) + ")");
    sc_.skip_space();
    if (sc_.peek() != '=') refuse_unsupported_entry(name_mark, name);
    sc_.advance();
    sc_.skip_space();

    const DatMark value_mark = sc_.mark();
    entry.value_line = value_mark.line;
    entry.value_column = sc_.column_of(value_mark);
    entry.value_offset = value_mark.offset;
    entry.value_line_start = value_mark.line_start;
    entry.kind = kind_at();
    Context ctx = entry_context(name);
    Value value = parse_value(ctx, 0);
    sc_.skip_space();
    if (sc_.starts_with("..")) {
      value = parse_range_rest(value_mark, value);
      entry.kind = DatValueKind::Range;
      sc_.skip_space();
    }
    if (sc_.peek() != ';') sc_.fail_expected("';' after the value of '" + name + "'");
    sc_.advance();

    entry.name = std::move(name);
    data.set(key, std::move(value));
    doc.entries.push_back(std::move(entry));
  }

  // After a name, something other than '=': a construct of full OPL data files that reaches
  // outside the text (files, spreadsheets, databases, scripts) is refused by name.
  [[noreturn]] void refuse_unsupported_entry(const DatMark& name_mark, const std::string& name) {
    if (name == "include" || name == "prepare" || name == "SheetConnection" ||
        name == "DBConnection")
      sc_.fail(name_mark, "'" + name +
                              "' is not supported in data files; give the data inline "
                              "as 'name = value;'");
    if (DatScanner::is_ident_start(sc_.peek())) {
      DatScanner probe = sc_;
      std::string_view word = probe.scan_identifier();
      if (word == "from" || word == "to")
        sc_.fail(sc_.mark(), "reading or writing data with '" + std::string(word) +
                                 "' (spreadsheets, databases) is not supported; give the data "
                                 "of '" +
                                 name + "' inline as 'name = value;'");
    }
    sc_.fail_expected("'=' after the data name '" + name + "'");
  }

  DatValueKind kind_at() const {
    switch (sc_.peek()) {
      case '[':
        return DatValueKind::Array;
      case '{':
        return DatValueKind::Set;
      case '<':
        return DatValueKind::Tuple;
      case '"':
        return DatValueKind::String;
      case '#':
        return sc_.peek(1) == '<' ? DatValueKind::Tuple : DatValueKind::KeyedArray;
      default:
        return DatScanner::is_ident_start(sc_.peek()) ? DatValueKind::String : DatValueKind::Number;
    }
  }

  Context entry_context(const std::string& name) {
    Context ctx;
    if (!schema_) return ctx;
    auto vt = schema_->value_tuple_type.find(name);
    if (vt != schema_->value_tuple_type.end()) {
      entry_type_ = find_type(vt->second);
      if (entry_type_.fields) ctx.value_type = &entry_type_;
    }
    auto kt = schema_->key_tuple_types.find(name);
    if (kt != schema_->key_tuple_types.end()) ctx.key_types = &kt->second;
    return ctx;
  }

  TupleType find_type(const std::string& name) const {
    if (!schema_ || name.empty()) return {nullptr, nullptr};
    auto it = schema_->tuple_types.find(name);
    if (it == schema_->tuple_types.end()) return {nullptr, nullptr};
    return {&it->first, &it->second};
  }

  Value parse_range_rest(const DatMark& start_mark, const Value& start) {
    if (!start.is_number()) sc_.fail(start_mark, "the bounds of a range must be numbers");
    sc_.advance(2);
    sc_.skip_space();
    if (!sc_.number_follows()) sc_.fail_expected("a number after '..'");
    Value end = sc_.scan_number();
    return Value::dict({{"type", "range_data"}, {"start", start}, {"end", end}});
  }

  void check_depth(const DatMark& open, int depth) const {
    if (depth >= DAT_MAX_NESTING)
      sc_.fail(open, "data nested more than " + std::to_string(DAT_MAX_NESTING) + " levels deep");
  }

  Value parse_value(const Context& ctx, int depth) {
    char c = sc_.peek();
    switch (c) {
      case '[':
        return parse_array(ctx, depth);
      case '{':
        return parse_set(ctx, depth);
      case '<':
        return parse_tuple(ctx.value_type, depth);
      case '#':
        if (sc_.peek(1) == '[') return parse_keyed(ctx, depth);
        if (sc_.peek(1) == '<') return parse_named_tuple(ctx.value_type, depth);
        break;
      default:
        if (sc_.number_follows() || c == '"' || DatScanner::is_ident_start(c))
          return parse_scalar();
    }
    sc_.fail_expected("a value");
  }

  Value parse_scalar() {
    char c = sc_.peek();
    if (c == '"') return Value(sc_.scan_string());
    if (DatScanner::is_ident_start(c)) return Value(sc_.scan_identifier());
    return sc_.scan_number();
  }

  // A tuple field or a key: a number, a string, a name or a tuple.
  Value parse_atom(const TupleType* type, int depth, const char* what) {
    char c = sc_.peek();
    if (c == '<') return parse_tuple(type, depth);
    if (c == '#' && sc_.peek(1) == '<') return parse_named_tuple(type, depth);
    if (sc_.number_follows() || c == '"' || DatScanner::is_ident_start(c)) return parse_scalar();
    sc_.fail_expected(what);
  }

  // items(x): `item` reads one item; commas between items are optional.
  template <class Item>
  void parse_items(const DatMark& open, std::string_view close, const char* what, Item&& item) {
    sc_.skip_space();
    if (sc_.starts_with(close)) {
      sc_.advance(close.size());
      return;
    }
    for (;;) {
      // A data file of millions of items: a stop asked for may end its reading.
      poll_stop();
      item();
      sc_.skip_space();
      if (sc_.peek() == ',') {
        sc_.advance();
        sc_.skip_space();
        if (sc_.starts_with(close) || !sc_.value_follows())
          sc_.fail_expected("an item after ',' in the " + std::string(what));
        continue;
      }
      if (sc_.starts_with(close)) {
        sc_.advance(close.size());
        return;
      }
      if (sc_.value_follows()) continue;
      if (sc_.starts_with(".."))
        sc_.fail(sc_.mark(), "a range ('..') is allowed only as the whole value of an entry");
      sc_.fail_expected("',' or '" + std::string(close) + "' in the " + what + " opened at " +
                        place(sc_, open));
    }
  }

  Value parse_array(const Context& ctx, int depth) {
    const DatMark open = sc_.mark();
    check_depth(open, depth);
    sc_.advance();
    Context inner = ctx;
    ++inner.dim;
    // Arrays of one depth tend to have one length (the rows of a table): each starts with the
    // room the previous one needed, and gives back what it did not use.
    if (static_cast<std::size_t>(depth) >= array_lengths_.size())
      array_lengths_.resize(static_cast<std::size_t>(depth) + 1, 0);
    std::vector<Value> items;
    items.reserve(array_lengths_[static_cast<std::size_t>(depth)]);
    parse_items(open, "]", "array", [&] {
      if (std::optional<std::int64_t> i = sc_.scan_plain_int())
        items.emplace_back(static_cast<long long>(*i));
      else
        items.push_back(parse_value(inner, depth + 1));
    });
    array_lengths_[static_cast<std::size_t>(depth)] = items.size();
    if (items.size() < items.capacity() / 2) items.shrink_to_fit();
    return Value::list(std::move(items));
  }

  Value parse_set(const Context& ctx, int depth) {
    const DatMark open = sc_.mark();
    check_depth(open, depth);
    sc_.advance();
    // A set holds each element once, in the place of its first occurrence, as a set written in the
    // model does; a repeat kept here would be counted twice by every sum over the set.
    std::vector<Value> items;
    std::unordered_set<Value, PyHash, PyEq> seen;
    parse_items(open, "}", "set", [&] {
      Value v = parse_value(ctx, depth + 1);
      if (v.is_list() || v.is_dict() || seen.insert(v).second) items.push_back(std::move(v));
    });
    return Value::list(std::move(items));
  }

  Value parse_keyed(const Context& ctx, int depth) {
    const DatMark open = sc_.mark();
    check_depth(open, depth);
    sc_.advance(2);
    TupleType key_type{nullptr, nullptr};
    if (ctx.key_types && ctx.dim < ctx.key_types->size())
      key_type = find_type((*ctx.key_types)[ctx.dim]);
    Context inner = ctx;
    ++inner.dim;
    Value result = Value::dict();
    Dict& dict = result.as_dict();
    parse_items(open, "]#", "keyed array", [&] {
      const DatMark key_mark = sc_.mark();
      Value key = parse_atom(key_type.fields ? &key_type : nullptr, depth + 1,
                             "a key (a number, a string, a name or a tuple)");
      sc_.skip_space();
      if (sc_.peek() != ':') sc_.fail_expected("':' after the key");
      sc_.advance();
      sc_.skip_space();
      Value value = parse_value(inner, depth + 1);
      if (dict.contains(key)) sc_.fail(key_mark, "duplicate key in the keyed array");
      dict.set(key, std::move(value));
    });
    return result;
  }

  Value parse_tuple(const TupleType* type, int depth) {
    const DatMark open = sc_.mark();
    check_depth(open, depth);
    sc_.advance();
    sc_.skip_space();
    if (sc_.peek() == '>') sc_.fail(open, "a tuple needs at least one field");
    std::vector<Value> items;
    parse_items(open, ">", "tuple", [&] {
      const TupleType field_type = field_tuple_type(type, items.size());
      items.push_back(parse_atom(field_type.fields ? &field_type : nullptr, depth + 1,
                                 "a tuple field (a number, a string, a name or a tuple)"));
    });
    if (type && items.size() != type->fields->size())
      sc_.fail(open, "a tuple of type '" + *type->name + "' has " +
                         std::to_string(type->fields->size()) + " fields, but " +
                         std::to_string(items.size()) + " are given");
    return Value::tuple(std::move(items));
  }

  TupleType field_tuple_type(const TupleType* type, std::size_t index) const {
    if (!type || index >= type->fields->size()) return {nullptr, nullptr};
    return find_type((*type->fields)[index].tuple_type);
  }

  // #<f: v, ...>#: in the field order of its type when the schema gives one, else as written.
  Value parse_named_tuple(const TupleType* type, int depth) {
    const DatMark open = sc_.mark();
    check_depth(open, depth);
    sc_.advance(2);
    sc_.skip_space();
    if (sc_.starts_with(">#")) sc_.fail(open, "a tuple needs at least one field");
    std::unordered_set<std::string_view> names;  // written fields, when no type orders them
    std::vector<Value> values;
    std::vector<bool> given(type ? type->fields->size() : 0, false);
    if (type) values.resize(type->fields->size());
    parse_items(open, ">#", "named tuple", [&] {
      const DatMark field_mark = sc_.mark();
      if (!DatScanner::is_ident_start(sc_.peek())) sc_.fail_expected("a field name");
      std::string_view field = sc_.scan_identifier();
      sc_.skip_space();
      if (sc_.peek() != ':')
        sc_.fail_expected("':' after the field name '" + std::string(field) + "'");
      sc_.advance();
      sc_.skip_space();
      if (!type) {
        if (!names.insert(field).second)
          sc_.fail(field_mark, "field '" + std::string(field) + "' is given twice");
        values.push_back(parse_atom(nullptr, depth + 1, "a value for the field"));
        return;
      }
      std::size_t index = 0;
      while (index < type->fields->size() && (*type->fields)[index].name != field) ++index;
      if (index == type->fields->size())
        sc_.fail(field_mark,
                 "tuple type '" + *type->name + "' has no field '" + std::string(field) + "'");
      if (given[index]) sc_.fail(field_mark, "field '" + std::string(field) + "' is given twice");
      given[index] = true;
      const TupleType field_type = field_tuple_type(type, index);
      values[index] =
          parse_atom(field_type.fields ? &field_type : nullptr, depth + 1, "a value for the field");
    });
    for (std::size_t i = 0; i < given.size(); ++i)
      if (!given[i])
        sc_.fail(open, "the tuple lacks field '" + (*type->fields)[i].name + "' of tuple type '" +
                           *type->name + "'");
    return Value::tuple(std::move(values));
  }

  DatScanner sc_;
  const DatSchema* schema_;
  std::vector<std::size_t> array_lengths_;  // length of the last array read, by depth
  TupleType entry_type_{nullptr, nullptr};
};

}  // namespace

DatDocument parse_dat_document(std::string_view text, const DatSchema* schema,
                               std::string_view name) {
  return DatParser(text, schema, name).run();
}

std::pair<int, int> dat_item_place(std::string_view text, const DatSchema* schema,
                                   const DatEntry& entry, const std::vector<DatItemStep>& path) {
  return DatParser(text, schema).item_place(entry, path);
}

Value parse_dat(std::string_view text) { return parse_dat_document(text, nullptr).data; }

}  // namespace zelmar::platform
