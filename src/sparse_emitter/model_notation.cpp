// Expression nodes written back in the model's notation. The tree keeps the model's brackets as
// nodes of their own, so writing each operator between its operands gives the grouping written.
#include "sparse_emitter/model_notation.hpp"

#include "shared_types/pytext.hpp"
#include "sparse_emitter/eval_support.hpp"

namespace zelmar::sparse_emitter {

namespace {

// One instance serves one expression: the recursive calls append to the same text from left to
// right, so the order of the appends is the order of the notation.
class Notation {
 public:
  std::string text;

  void write(const Value& node) {
    // The test is strict, so a text that is too long ends up above the limit, which is how
    // model_notation knows it must cut. Calls already under way still append their closing
    // brackets; those fall in the part cut off.
    if (text.size() > kModelNotationLength) return;
    if (!node.is_dict()) return constant(node);
    const std::string& t = node_type(node);
    if (t == "number" || t == "number_literal_index") return constant(node.get("value"));
    if (t == "string_literal") return constant(node.get("value"));
    if (t == "boolean_literal") return constant(Value(node.get("value").truthy()));
    if (t == "name") return word(node.get("value"));
    if (t == "name_reference_index" || t == "named_range" || t == "named_set" || t == "aux_var")
      return word(node.get("name"));
    if (t == "indexed_name") {
      word(node.get("name"));
      for (const Value& dim : items(node.get("dimensions"))) {
        text += '[';
        write(dim);
        text += ']';
      }
      return;
    }
    if (t == "field_access" || t == "field_access_index") {
      write(node.get("base"));
      text += '.';
      return word(node.get("field"));
    }
    // No brackets are added for precedence here: grouping shows up solely through
    // parenthesized_expression nodes.
    if (t == "binop" || t == "constraint") return infix(node, py_str(node.get("op")));
    if (t == "and") return infix(node, "&&");
    if (t == "or") return infix(node, "||");
    if (t == "implies") return infix(node, "=>");
    if (t == "not" || t == "uminus") {
      text += t == "not" ? "!" : "-";
      return write(node.get("value"));
    }
    if (t == "parenthesized_expression") {
      text += '(';
      write(node.get("expression"));
      text += ')';
      return;
    }
    if (t == "conditional") {
      write(node.get("condition"));
      text += " ? ";
      write(node.get("then"));
      text += " : ";
      return write(node.get("else"));
    }
    if (t == "funcall" || t == "minl" || t == "maxl") {
      // For minl and maxl the node type itself is the function name written.
      text += t == "funcall" ? py_str(node.get("name")) : t;
      return list(node.get("args"), "(", ")");
    }
    if (t == "tuple_literal") return list(node.get("elements"), "<", ">");
    if (t == "sum") return sum(node);
    if (t == "range_specifier") {
      write(node.get("start"));
      text += "..";
      return write(node.get("end"));
    }
    // A node kind not handled above becomes an ellipsis inside the text instead of an error, so
    // the rest of the expression is still written.
    text += "...";
  }

 private:
  // Anything but a sequence counts as empty, so an indexed_name without dimensions is written as
  // its bare name.
  static std::vector<Value> items(const Value& v) {
    return v.is_sequence() ? v.items() : std::vector<Value>{};
  }

  void word(const Value& v) { text += py_str(v); }

  // A value written in the model: texts in double quotes, truth values as true and false.
  void constant(const Value& v) {
    // Tested before the fallback, since py_str would give Python's spelling, True or False.
    if (v.is_bool()) {
      text += v.as_bool() ? "true" : "false";
    } else if (v.is_str()) {
      text += '"';
      for (char ch : v.as_str()) {
        if (ch == '"' || ch == '\\') text += '\\';
        text += ch;
      }
      text += '"';
    } else {
      text += py_str(v);
    }
  }

  void infix(const Value& node, const std::string& op) {
    write(node.get("left"));
    text += " " + op + " ";
    write(node.get("right"));
  }

  void list(const Value& elements, const char* open, const char* close) {
    text += open;
    bool first = true;
    for (const Value& e : items(elements)) {
      if (!first) text += ", ";
      first = false;
      write(e);
    }
    text += close;
  }

  // Two iterators and a filter give, for example, "sum(i in 1..3, j in J : i < j) x[i][j]";
  // without a filter the " : " part is left out.
  void sum(const Value& node) {
    text += "sum(";
    bool first = true;
    for (const Value& it : items(node.get("iterators"))) {
      if (!first) text += ", ";
      first = false;
      word(it.get("iterator"));
      text += " in ";
      write(it.get("range"));
    }
    const Value filter = node.get("index_constraint");
    if (!filter.is_none()) {
      text += " : ";
      write(filter);
    }
    text += ") ";
    write(node.get("expression"));
  }
};

}  // namespace

std::string model_notation(const Value& node) {
  Notation n;
  n.write(node);
  if (n.text.size() > kModelNotationLength) {
    // Lengths are in bytes: 157 kept plus the three dots make at most 160. If a three-byte
    // character occupies bytes 156 to 158, byte 157 is a continuation byte, so the cut moves back
    // to 156 and the whole character is dropped.
    std::size_t cut = kModelNotationLength - 3;
    // Never inside a character of several bytes.
    while (cut > 0 && (static_cast<unsigned char>(n.text[cut]) & 0xC0) == 0x80) --cut;
    n.text = n.text.substr(0, cut) + "...";
  }
  return n.text;
}

}  // namespace zelmar::sparse_emitter
