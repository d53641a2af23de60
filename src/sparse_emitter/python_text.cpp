// Python text of expressions for the script's comment lines: the structural renderer (with index
// names substituted from an environment) and the symbolic renderer of range bounds.
#include "sparse_emitter/eval_support.hpp"
#include "sparse_emitter/sparse_emitter.hpp"

namespace zelmar::sparse_emitter {

namespace {

// Position of field `field` in tuple type `sem_type`, when the table declares it.
std::optional<std::size_t> field_position(const std::optional<TupleTypes>& types,
                                          const Value& sem_type, const Value& field) {
  // No table, a type that is not a non-empty string, or a type the table lacks all give nullopt
  // rather than an error, so the access is then printed by field name.
  if (!types || !sem_type.is_str() || sem_type.as_str().empty()) return std::nullopt;
  const Value* fields = types->find(sem_type.as_str());
  if (!fields) return std::nullopt;
  std::size_t pos = 0;
  for (const Value& rec : fields->items()) {
    // The position is the record's place in the declared order, and the first record with a
    // matching name wins. With fields declared as `from`, `to`, the field `to` gives 1.
    if (rec.at("name") == field) return pos;
    ++pos;
  }
  return std::nullopt;
}

// What follows the base's text in a field access: "[k]" by position, else "['field']".
std::string field_suffix(std::optional<std::size_t> pos, const Value& field) {
  // With position 1 the suffix is "[1]", which indexes a plain Python tuple. Without a position
  // the field name becomes a key in single quotes.
  if (pos) return "[" + std::to_string(*pos) + "]";
  return "['" + printed(field) + "']";
}

// The structural renderer, appending into one buffer: a chain of n operators costs time in
// proportion to its text, not n copies of ever longer prefixes. Parts are read (and fail) in the
// order the returned-text form reads them.
class PythonText {
 public:
  // Only references are kept, so the table, the environment and the buffer must all outlive the
  // renderer.
  PythonText(const std::optional<TupleTypes>& types, const Value& env, std::string& out)
      : types_(types), env_(env), out_(out) {}

  // Recurses over the tree and appends as it goes, so a throw can leave partial text in the
  // buffer. Parts read with `at` are required, while those read through `field_or_none` may be
  // absent.
  void write(const Value& expr) {
    if (!expr.is_dict())
      throw TypeError(std::string("expr must be a dict, not ") + expr.type_name());
    const std::string t = node_type(expr);
    if (t == "number" || t == "number_literal_index" || t == "name") {
      out_ += printed(expr.at("value"));
    } else if (t == "binop") {
      // The operator is looked up before anything is appended. When it is missing, the operands
      // are rendered into strings that are thrown away, so an error inside an operand is raised
      // ahead of the one for the operator.
      const Value* op = field_ptr(expr, "op");
      if (!op) {
        // The operands are read first, then the missing operator is the error.
        separately(expr.at("left"));
        separately(expr.at("right"));
        expr.at("op");
      }
      // Each binary operation gets its own parentheses, so the tree's grouping survives without
      // any precedence rules: a product of the sum a + b and c prints as "((a + b) * c)".
      out_ += '(';
      write(expr.at("left"));
      out_ += ' ';
      out_ += printed(*op);
      out_ += ' ';
      write(expr.at("right"));
      out_ += ')';
    } else if (t == "uminus") {
      // The parentheses keep the minus on the whole operand: negating a power prints "-((a **
      // b))", whatever the operand holds.
      out_ += "-(";
      write(expr.at("value"));
      out_ += ')';
    } else if (t == "parenthesized_expression") {
      out_ += '(';
      write(expr.at("expression"));
      out_ += ')';
    } else if (t == "conditional") {
      // Python puts the condition between the two branches, but it is read first here, so it needs
      // its own string. The result has the form "(a if (cond) else b)".
      std::string cond = separately(expr.at("condition"));
      out_ += '(';
      write(expr.at("then"));
      out_ += " if (" + cond + ") else ";
      write(expr.at("else"));
      out_ += ')';
    } else if (t == "indexed_name") {
      out_ += printed(expr.at("name")) + "[";
      bool first = true;
      for (const Value& d : expr.at("dimensions").items()) {
        if (!first) out_ += ", ";
        first = false;
        write(d);
      }
      out_ += ']';
    } else if (t == "field_access") {
      const Value& base = expr.at("base");
      // The base goes out before `field` is read, so an error in the base comes first. Its
      // `sem_type` then selects the tuple type that decides between position and name.
      write(base);
      const Value& field = expr.at("field");
      out_ += field_suffix(field_position(types_, field_or_none(base, "sem_type"), field), field);
    } else if (t == "boolean_literal") {
      out_ += field_or_none(expr, "value").truthy() ? "True" : "False";
    } else if (t == "minl" || t == "maxl") {
      out_ += t == "minl" ? "min(" : "max(";
      // Absent arguments are accepted and leave an empty call such as "min()".
      Value args = field_or_none(expr, "args");
      if (!args.is_none()) {
        bool first = true;
        for (const Value& a : args.items()) {
          if (!first) out_ += ", ";
          first = false;
          write(a);
        }
      }
      out_ += ')';
    } else if (t == "name_reference_index") {
      const Value& name = expr.at("name");
      // This is the one node kind that the environment changes. With i bound to 3, an index
      // reference to i prints 3; an unbound name, or an environment of None, leaves the name
      // itself. Nodes of type "name" are never substituted.
      out_ += env_.is_dict() && env_.has(name) ? printed(env_.at(name)) : printed(name);
    } else if (t == "string_literal") {
      out_ += py_repr(expr.at("value"));
    } else {
      // A node of an unknown type is shown as its Python repr instead of failing.
      out_ += py_repr(expr);
    }
  }

 private:
  // The text of `expr` on its own (for a part that is read before the text that precedes it).
  std::string separately(const Value& expr) {
    // The nested renderer shares the table and the environment but has its own buffer, so nothing
    // reaches `out_` until the caller appends the returned text.
    std::string text;
    PythonText(types_, env_, text).write(expr);
    return text;
  }

  const std::optional<TupleTypes>& types_;
  const Value& env_;
  std::string& out_;
};

// The symbolic renderer of range bounds, appending as PythonText does.
class SymbolicText {
 public:
  SymbolicText(const std::optional<TupleTypes>& types, std::string& out)
      : types_(types), out_(out) {}

  // More lenient than PythonText: parts are mostly read through `field_or_none`, and there is no
  // environment, so index names stay symbolic. Children that go through `value` may be plain
  // values instead of nodes.
  void write(const Value& expr) {
    if (!expr.is_dict())
      throw TypeError(std::string("expr must be a dict, not ") + expr.type_name());
    const std::string t = node_type(expr);
    if (t == "number") {
      out_ += printed(field_or_none(expr, "value"));
    } else if (t == "name") {
      // A name node without a value adds no text.
      Value v = field_or_none(expr, "value");
      if (!v.is_none()) out_ += printed(v);
    } else if (t == "binop") {
      out_ += '(';
      child(expr, "left");
      out_ += ' ';
      out_ += printed(field_or_none(expr, "op"));
      out_ += ' ';
      child(expr, "right");
      out_ += ')';
    } else if (t == "uminus") {
      out_ += "-(";
      child(expr, "value");
      out_ += ')';
    } else if (t == "parenthesized_expression") {
      out_ += '(';
      child(expr, "expression");
      out_ += ')';
    } else if (t == "conditional") {
      // Rendered into its own string because the condition is read before the "then" branch but
      // printed after it. Going through `value` lets a condition that is not a node be printed
      // too.
      std::string cond;
      SymbolicText(types_, cond).value(field_or_none(expr, "condition"));
      out_ += '(';
      child(expr, "then");
      out_ += " if (" + cond + ") else ";
      child(expr, "else");
      out_ += ')';
    } else if (t == "indexed_name") {
      out_ += printed(field_or_none(expr, "name")) + "[";
      Value dims = field_or_none(expr, "dimensions");
      if (!dims.is_none()) {
        bool first = true;
        for (const Value& d : dims.items()) {
          if (!first) out_ += ", ";
          first = false;
          // A dimension may be a bare value here, whereas PythonText throws a TypeError for one
          // that is not a dict.
          value(d);
        }
      }
      out_ += ']';
    } else if (t == "field_access") {
      Value base = field_or_none(expr, "base");
      value(base);
      Value field = field_or_none(expr, "field");
      out_ += field_suffix(field_position(types_, field_or_none(base, "sem_type"), field), field);
    } else if (t == "name_reference_index" || t == "number_literal_index") {
      // Index nodes may carry their text under either key. `value` takes precedence over `name`,
      // and a node with neither is shown as its repr.
      if (expr.has("value"))
        out_ += printed(expr.at("value"));
      else if (expr.has("name"))
        out_ += printed(expr.at("name"));
      else
        out_ += py_repr(expr);
    } else if (t == "tuple_literal" || t == "minl" || t == "maxl") {
      // Tuples and min/max calls share one path and differ only in the key that holds their items
      // and in the opening text. The items go through `write`, so one that is not a dict throws,
      // unlike an index dimension.
      Value items = field_or_none(expr, t == "tuple_literal" ? "elements" : "args");
      out_ += t == "tuple_literal" ? "(" : t == "minl" ? "min(" : "max(";
      if (!items.is_none()) {
        bool first = true;
        for (const Value& e : items.items()) {
          if (!first) out_ += ", ";
          first = false;
          write(e);
        }
      }
      out_ += ')';
    } else if (t == "string_literal") {
      // The chain ends without a fallback: a node of any other type adds nothing to the buffer,
      // where PythonText would print its repr.
      out_ += py_repr(field_or_none(expr, "value"));
    }
  }

 private:
  // A node is rendered, anything else printed.
  void value(const Value& v) {
    if (v.is_dict())
      write(v);
    else
      out_ += printed(v);
  }
  void child(const Value& expr, const char* key) { value(field_or_none(expr, key)); }

  const std::optional<TupleTypes>& types_;
  std::string& out_;
};

}  // namespace

std::string SciPyCSCCodeGenerator::_emit_python_expr(const Value& expr, const Value& env) {
  // Both arguments are checked before rendering starts, the expression first, so when both are of
  // the wrong kind the error names `expr`.
  if (!expr.is_dict()) throw TypeError(std::string("expr must be a dict, not ") + expr.type_name());
  if (!env.is_dict() && !env.is_none())
    throw TypeError(std::string("env must be a dict or None, not ") + env.type_name());
  std::string out;
  // The text is built in a local buffer, so a throw during rendering gives the caller no partial
  // result.
  PythonText(tuple_types, env, out).write(expr);
  return out;
}

// Takes no environment, so index names come out as written; the work is all done by
// `_traverse_expression`.
std::string SciPyCSCCodeGenerator::_emit_symbolic_expr(const Value& expr) {
  return _traverse_expression(expr);
}

std::string SciPyCSCCodeGenerator::_traverse_expression(const Value& expr) {
  std::string out;
  SymbolicText(tuple_types, out).write(expr);
  return out;
}

}  // namespace zelmar::sparse_emitter
