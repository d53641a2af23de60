// Expression translator: indexed names (decision variables, tuple arrays, data over tuple sets,
// keyed and positional data), their index texts and position codes, and field access.
//
// A position into list data counts from the declared start of its range: data over 0..3 is read
// at ((i) - 0), data over 1..n at ((i) - 1); a dimension over a named set goes through the set's
// position map. Names are written under their script names.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "grb_emitter/grb_emitter.hpp"
#include "grb_emitter/translator_support.hpp"
#include "shared_types/pytext.hpp"
#include "shared_types/script_text.hpp"

namespace zelmar::grb_emitter {

using translator::number_text;

namespace {

// Declarations of the model AST (an empty list when the AST has none).
Value declarations_of(const Value& ast) {
  // An AST that is no mapping counts as one without declarations, so callers can loop over the
  // result without a test of their own.
  return ast.is_dict() ? ast.get("declarations", Value::list()) : Value::list();
}

// The first declaration whose name equals `name`, or None.
Value first_declaration(const Value& ast, const Value& name) {
  // The search runs in declaration order, so of two declarations with one name the earlier decides
  // how an indexed name is read.
  for (const Value& decl : declarations_of(ast).items())
    if (decl.get("name") == name) return decl;
  return Value();
}

// Node types of index expressions that are whole expressions of their own and render through
// the dispatch rather than by their bare name.
bool renders_as_expression(const std::string& type) {
  // Operators, signs, parentheses, tuples and field accesses are absent because emit_index_expr
  // writes those itself before it asks this function.
  return type == "indexed_name" || type == "funcall" || type == "minl" || type == "maxl" ||
         type == "conditional" || type == "sum";
}

// One call of _expr_indexed_name: the generator, the loop variables and the flag that every
// index text renders under.
class IndexedNameRender {
 public:
  // The generator and the loop variables are held by reference, so both must outlive the object;
  // _expr_indexed_name uses it as a temporary within one call.
  IndexedNameRender(GurobiCodeGenerator& gen, const IteratorMap& iters, bool symbolic)
      : gen_(gen), iters_(iters), symbolic_(symbolic) {}

  // Chooses the form of access for one indexed name and sets base_name_, which the other methods
  // rely on.
  Value render(const Value& expr_node);

 private:
  // The text of one index as the model writes it (no position shift).
  std::string emit_index_expr(const Value& dim_expr);
  std::string tuple_text(const Value& tuple_node);
  // Exactly one dimension, over a set whose first declaration is a set of tuples.
  bool is_tuple_indexed(const Value& decl);
  // The 0-based position of `index_text` in the list data of dimension `position`.
  std::string position_code(const std::string& index_text, const Value& dims_decl,
                            std::size_t position);
  std::string range_offset(const Value& dim_decl);
  // The integer value of a range bound known at generation (numbers, integer data, + - *).
  std::optional<std::int64_t> constant_bound(const Value& node, int depth = 0);

  // The paths: one tuple key; data by key guard or by position.
  std::string tuple_indexed_access(const Value& dims, const Value& decl);
  std::string data_access(const Value& expr_node, const Value& decl);

  // The script text of the container named by base_name_.
  std::string container_text() const;

  GurobiCodeGenerator& gen_;
  const IteratorMap& iters_;
  bool symbolic_;
  // Set at the start of render and read by container_text, data_access and the error texts, so
  // none of them may run before it.
  Value base_name_;
};

std::string IndexedNameRender::container_text() const {
  // The empty iterator map keeps a loop variable that shares the array's name from replacing the
  // container: the name resolves to the Gurobi variable's text or to its script name.
  return translator::identifier_text(gen_, base_name_, IteratorMap());
}

// The order of the tests matters: an array over one set of tuples is taken first, be it a variable
// or data, then decision variables, then tuple arrays, and whatever is left is read as data.
Value IndexedNameRender::render(const Value& expr_node) {
  base_name_ = expr_node.at("name");
  Value decl = first_declaration(gen_.ast, base_name_);
  const Value& dims = expr_node.at("dimensions");
  // Refused here because tuple_indexed_access reads the first index without a test of its own.
  if (dims.is_sequence() && dims.size() == 0)
    throw ValueError("Indexed name '" + translator::type_text(base_name_) +
                     "' has an empty index list.");
  if (is_tuple_indexed(decl)) return Value(tuple_indexed_access(dims, decl));

  if (gen_.gurobi_var_map.contains(base_name_)) {
    // Variables are keyed by the index values as the model writes them, with no shift to a
    // position. One index gives x[i], two give x[(i, j)], which Python treats as the single key
    // x[i, j].
    const std::vector<Value>& items = dims.items();
    std::string out = container_text();
    if (items.size() == 1) return Value(out + "[" + emit_index_expr(items[0]) + "]");
    std::string joined;
    for (const Value& dim : items) {
      if (!joined.empty()) joined += ", ";
      joined += emit_index_expr(dim);
    }
    return Value(out + "[(" + joined + ")]");
  }

  if (!decl.is_none()) {
    Value type = decl.get("type");
    if (type == Value("tuple_array") || type == Value("tuple_array_external")) {
      // A tuple array gets one pair of brackets per index, as in t[i][j], again without a position
      // shift.
      std::vector<std::string> texts;
      for (const Value& dim : dims.items()) texts.push_back(emit_index_expr(dim));
      std::string out = container_text();
      for (const std::string& ie : texts) out += "[" + ie + "]";
      return Value(out);
    }
  }
  // The declaration may still be None here; data_access then has no dimensions to consult and
  // every list position counts from 1.
  return Value(data_access(expr_node, decl));
}

bool IndexedNameRender::is_tuple_indexed(const Value& decl) {
  if (decl.is_none()) return false;
  Value dims = decl.get("dimensions", Value::list());
  // An array with a further dimension beside the set of tuples fails this test; as data it reaches
  // position_code, which looks the tuple up in the set's list.
  if (!dims.is_sequence() || dims.size() != 1) return false;
  const Value& dim = dims[0];
  if (dim.get("type") != Value("named_set_dimension")) return false;
  Value set_decl = first_declaration(gen_.ast, dim.get("name"));
  if (!set_decl.is_dict() || set_decl.as_dict().empty()) return false;
  Value type = set_decl.get("type");
  return type == Value("set_of_tuples") || type == Value("set_of_tuples_external");
}

// Writes an index by walking its nodes itself instead of using the general dispatch, because index
// nodes such as name_reference_index and number_literal_index have no handler in the dispatch
// table. The recursion lets them stand inside sums, signs and parentheses too.
std::string IndexedNameRender::emit_index_expr(const Value& dim_expr) {
  Value type_value = dim_expr.is_dict() ? dim_expr.get("type") : Value();
  const std::string* type = type_value.if_str();
  const std::string t = type ? *type : std::string();
  // The handler is called directly since the dispatch table knows field_access but not
  // field_access_index.
  if (t == "field_access_index" || t == "field_access")
    return number_text(gen_._expr_field_access(dim_expr, iters_, symbolic_));
  if (t == "number_literal_index") return number_text(dim_expr.at("value"));
  // A loop variable wins over a Gurobi variable of the same name, and a name that is neither
  // becomes its script name; no declaration is required here.
  if (t == "name_reference_index")
    return translator::identifier_text(gen_, dim_expr.at("name"), iters_);
  if (t == "string_literal") return script_literal(dim_expr.at("value"));
  if (t == "binop") {
    // The pair of parentheses around every operator keeps the model's grouping: (i + 1) * 2 stays
    // a product of the sum when the texts are joined.
    std::string left = emit_index_expr(dim_expr.at("left"));
    std::string right = emit_index_expr(dim_expr.at("right"));
    const std::string& op = translator::checked_operator(dim_expr.at("op"));
    return "(" + left + " " + op + " " + right + ")";
  }
  if (t == "uminus") return "-(" + emit_index_expr(dim_expr.at("value")) + ")";
  if (t == "parenthesized_expression")
    return "(" + emit_index_expr(dim_expr.at("expression")) + ")";
  if (t == "tuple_literal") return tuple_text(dim_expr);
  if (renders_as_expression(t)) return gen_._expression_text(dim_expr, iters_, symbolic_);
  if (dim_expr.is_dict()) {
    // Catches the remaining node types by their content, plain name and number nodes among them: a
    // string under "value" is an identifier, a number is written as it is.
    if (const Value* value = dim_expr.as_dict().find(Value("value"))) {
      if (value->is_str()) return translator::identifier_text(gen_, *value, iters_);
      if (value->is_number()) return number_text(*value);
      return script_literal(*value);
    }
    // Reached when the node has no "value" entry; its "name" is then resolved like a name
    // reference.
    if (const Value* name = dim_expr.as_dict().find(Value("name")))
      return translator::identifier_text(gen_, *name, iters_);
  }
  throw ValueError("Unsupported index expr type: " +
                   (type ? *type : translator::type_text(type_value)));
}

std::string IndexedNameRender::tuple_text(const Value& tuple_node) {
  return translator::tuple_literal_text(gen_, tuple_node, iters_, symbolic_);
}

// Reads an array whose one dimension is a set of tuples. A loop variable or a tuple field serves
// as the whole key, while a tuple literal needs a text that works for both mappings and nested
// lists, chosen when the script runs.
std::string IndexedNameRender::tuple_indexed_access(const Value& dims, const Value& decl) {
  const Value& first = dims[0];
  Value type = first.is_dict() ? first.get("type") : Value();
  const std::string base = container_text();
  if (type == Value("name_reference_index"))
    return base + "[" + translator::identifier_text(gen_, first.at("name"), iters_) + "]";
  if (type == Value("name"))
    return base + "[" + translator::identifier_text(gen_, first.at("value"), iters_) + "]";
  if (type == Value("field_access_index") || type == Value("field_access"))
    return base + "[" + emit_index_expr(first) + "]";
  if (type == Value("tuple_literal")) {
    // For a[<2, 3>] the result is (a[(2, 3)] if isinstance(a, dict) else a[((2) - 1)][((3) - 1)]),
    // so nested lists are read at positions 1 and 2.
    std::string key = tuple_text(first);
    std::string list_access = base;
    Value elements = first.get("elements", Value::list());
    for (const Value& element : elements.items()) {
      std::string code = element.is_dict() ? gen_._expression_text(element, iters_, symbolic_)
                                           : script_literal(element);
      list_access += "[((" + code + ") - 1)]";
    }
    return "(" + base + "[" + key + "] if isinstance(" + base + ", dict) else " + list_access + ")";
  }
  // The first dimension exists because is_tuple_indexed has already required exactly one.
  Value set_name = decl.get("dimensions").items()[0].get("name");
  throw ValueError("'" + translator::type_text(base_name_) + "' is indexed by the set of tuples '" +
                   translator::type_text(set_name) +
                   "': its index must be a loop variable over that set, a tuple field or a "
                   "tuple literal, not an index of type " +
                   translator::type_text(type) + ".");
}

// Folds a bound to an integer where it can: with n = 4 in the data, n - 1 gives 3. No value means
// "not known at generation", not an error, and range_offset then writes the bound as an
// expression.
std::optional<std::int64_t> IndexedNameRender::constant_bound(const Value& node, int depth) {
  // The depth limit bounds the recursion; a bound nested deeper merely counts as unknown.
  if (!node.is_dict() || depth > 64) return std::nullopt;
  Value type = node.get("type");
  if (type == Value("number") || type == Value("number_literal_index")) {
    Value v = node.get("value");
    if (v.is_int() || v.is_bool()) return v.as_int();
    return std::nullopt;
  }
  if (type == Value("name") || type == Value("name_reference_index")) {
    Value name = type == Value("name") ? node.get("value") : node.get("name");
    if (!gen_.data_dict.is_dict()) return std::nullopt;
    // Names are looked up in the data alone, so a parameter with its value in the model text but
    // not in the data stays unknown.
    const Value* v = gen_.data_dict.as_dict().find(name);
    if (v && (v->is_int() || v->is_bool())) return v->as_int();
    return std::nullopt;
  }
  if (type == Value("parenthesized_expression"))
    return constant_bound(node.get("expression"), depth + 1);
  if (type == Value("uminus")) {
    auto v = constant_bound(node.get("value"), depth + 1);
    if (v) return -*v;
    return std::nullopt;
  }
  if (type == Value("binop")) {
    auto l = constant_bound(node.get("left"), depth + 1);
    auto r = constant_bound(node.get("right"), depth + 1);
    // One unknown side makes the whole bound unknown.
    if (!l || !r) return std::nullopt;
    Value op = node.get("op");
    if (op == Value("+")) return *l + *r;
    if (op == Value("-")) return *l - *r;
    if (op == Value("*")) return *l * *r;
  }
  // Division ends here as well, so a quotient is left for the script to compute.
  return std::nullopt;
}

// The text subtracted from an index to make it a 0-based position in a list over the range
// dimension `dim_decl`: its declared start ("1" when the start is not known).
std::string IndexedNameRender::range_offset(const Value& dim_decl) {
  // The start is sought in the dimension itself, then in the inline declaration of a named range,
  // then in the range given by the data. The first source found decides.
  Value start;
  if (dim_decl.is_dict()) {
    start = dim_decl.get("start");
    if (start.is_none() && dim_decl.get("type") == Value("named_range_dimension")) {
      Value range_name = dim_decl.get("name");
      if (const std::string* text = range_name.if_str()) {
        // The type filter passes over other declarations that carry the range's name.
        Value range_decl = gen_._find_declaration_by_name(*text, {"range_declaration_inline"});
        if (range_decl.is_dict()) {
          start = range_decl.get("start");
        } else if (gen_.data_dict.is_dict()) {
          const Value* data = gen_.data_dict.as_dict().find(range_name);
          if (data && data->is_dict() && data->get("type") == Value("range_data")) {
            Value s = data->get("start");
            if (s.is_int() || s.is_bool()) return std::to_string(s.as_int());
          }
        }
      }
    }
  }
  if (start.is_none()) return "1";
  if (start.is_int()) return std::to_string(start.as_int());
  // A foldable start becomes a plain number, which keeps the index text short and lets
  // position_code see its sign.
  if (auto k = constant_bound(start)) return std::to_string(*k);
  // The start is written symbolically with no loop variables in reach, so names become script
  // names without a search for their data. The parentheses make position_code subtract the bound
  // as a whole.
  return "(" + gen_._expression_text(start, IteratorMap(), true) + ")";
}

// Turns an index value into a list position. How depends on the dimension: a set of tuples is
// searched, another named set goes through its position map, and a range has its start subtracted.
std::string IndexedNameRender::position_code(const std::string& index_text, const Value& dims_decl,
                                             std::size_t position) {
  Value dim_decl;
  // An index beyond the declared dimensions leaves this None, which range_offset answers with a
  // start of 1.
  if (dims_decl.is_sequence() && position < dims_decl.size()) dim_decl = dims_decl[position];
  if (dim_decl.is_dict() && dim_decl.get("type") == Value("named_set_dimension")) {
    const Value set_name = dim_decl.get("name");
    const std::string set_text = translator::type_text(set_name);
    // The script has position maps of the typed sets only; a set of tuples is a list of its
    // elements there, searched for the element's position.
    const Value set_decl = first_declaration(gen_.ast, set_name);
    const Value set_type = set_decl.is_dict() ? set_decl.get("type") : Value();
    // Python's list.index searches from the front and raises ValueError when the tuple is not in
    // the set.
    if (set_type == Value("set_of_tuples") || set_type == Value("set_of_tuples_external"))
      return script_name(set_text) + ".index(" + index_text + ")";
    return derived_script_name(set_text, "_index") + "[" + index_text + "]";
  }
  std::string offset = range_offset(dim_decl);
  // A negative start is added back: with start -2 the text is ((i) + 2), so i = -2 reads position
  // 0. A start written as an expression begins with a parenthesis and takes the subtraction below.
  if (!offset.empty() && offset[0] == '-')
    return "((" + index_text + ") + " + offset.substr(1) + ")";
  return "((" + index_text + ") - " + offset + ")";
}

// Reads data as nested lists by position when nothing marks the name as a mapping. Otherwise the
// text carries isinstance tests, so that the script picks the form of access that fits the
// container it holds at run time.
std::string IndexedNameRender::data_access(const Value& expr_node, const Value& decl) {
  Value dims_decl = decl.is_none() ? Value::list() : decl.get("dimensions", Value::list());
  Value dims_for_indexing = expr_node.get("dimensions", Value::list());
  // A single tuple literal is spread into its elements, so a[<i, j>] is read like a[i, j].
  if (dims_for_indexing.is_sequence() && dims_for_indexing.size() == 1 &&
      dims_for_indexing[0].is_dict() && dims_for_indexing[0].get("type") == Value("tuple_literal"))
    dims_for_indexing = dims_for_indexing[0].get("elements", Value::list());
  Value container_val;
  if (gen_.data_dict.is_dict()) {
    if (const Value* v = gen_.data_dict.as_dict().find(base_name_)) container_val = *v;
  }
  const std::string* base_text = base_name_.if_str();
  // Either sign is enough: the name is registered in dict_params, or the data at hand is a
  // mapping.
  bool is_dict_param = (base_text && gen_.dict_params.count(*base_text)) || container_val.is_dict();
  bool has_tuple_keys = false;
  if (container_val.is_dict()) {
    // One tuple key suffices to choose the tuple form for the whole container.
    for (const auto& kv : container_val.as_dict())
      if (kv.first.is_tuple()) {
        has_tuple_keys = true;
        break;
      }
  }
  const std::vector<Value>& indices = dims_for_indexing.items();
  std::vector<std::string> raw_idx_exprs;
  raw_idx_exprs.reserve(indices.size());
  // These texts keep the model's own values because they serve as mapping keys; only list access
  // shifts them through position_code.
  for (const Value& dim : indices) raw_idx_exprs.push_back(emit_index_expr(dim));
  // An empty tuple literal gets this far, since render checks only the outer index list. The code
  // below reads element 0 unconditionally.
  if (raw_idx_exprs.empty())
    throw ValueError("Indexed name '" + translator::type_text(base_name_) +
                     "' has no index to read its data by.");
  const std::string b = container_text();

  if (!is_dict_param) {
    // With dimensions 0..3 and 1..n, a[i][j] becomes a[((i) - 0)][((j) - 1)].
    std::string out = b;
    for (std::size_t i = 0; i < raw_idx_exprs.size(); ++i)
      out += "[" + position_code(raw_idx_exprs[i], dims_decl, i) + "]";
    return out;
  }
  // The text built here tries four layouts in turn. For index (2, 3): a[(2, 3)] if that key
  // exists, a[2][3] if a[2] is a mapping, a[2][((3) - 1)] if a[2] is a list or tuple, and
  // otherwise a[((2) - 1)][((3) - 1)], given ranges that start at 1.
  if (has_tuple_keys || raw_idx_exprs.size() >= 2) {
    // With a single index this is "(t)", which Python reads as t itself and not as a one-element
    // tuple, so a loop variable that holds a tuple works as the key.
    std::string tuple_expr = "(";
    for (std::size_t i = 0; i < raw_idx_exprs.size(); ++i) {
      if (i) tuple_expr += ", ";
      tuple_expr += raw_idx_exprs[i];
    }
    tuple_expr += ")";
    std::vector<std::string> list_index_parts;
    for (std::size_t i = 0; i < indices.size(); ++i)
      list_index_parts.push_back(position_code(emit_index_expr(indices[i]), dims_decl, i));
    std::string list_access = b;
    for (const std::string& p : list_index_parts) list_access += "[" + p + "]";
    const std::string& raw0 = raw_idx_exprs[0];
    // The position inside a row comes from the second index, as the first one has already selected
    // the row by key; a lone index has to serve for both.
    const std::string& fallback_idx =
        list_index_parts.size() >= 2 ? list_index_parts[1] : list_index_parts[0];
    // The membership test must come before the look-up b[raw0]: Python stops at the first false
    // part of an "and", so a missing key does not raise KeyError inside the guard.
    std::string rows = "(" + b + "[" + raw0 + "][" + fallback_idx + "] if isinstance(" + b +
                       ", dict) and " + raw0 + " in " + b + " and isinstance(" + b + "[" + raw0 +
                       "], (list,tuple)) else " + list_access + ")";
    // Data given as mappings inside a mapping (one level per index) is read key by key.
    if (raw_idx_exprs.size() >= 2) {
      std::string nested = b;
      for (const std::string& raw : raw_idx_exprs) nested += "[" + raw + "]";
      rows = "(" + nested + " if isinstance(" + b + ", dict) and " + raw0 + " in " + b +
             " and isinstance(" + b + "[" + raw0 + "], dict) else " + rows + ")";
    }
    // The whole tuple key is tested outermost and therefore wins over the row forms wrapped
    // inside.
    return "(" + b + "[" + tuple_expr + "] if isinstance(" + b + ", dict) and (" + tuple_expr +
           ") in " + b + " else " + rows + ")";
  }
  // One index into a mapping is taken as the key without a membership test, so a missing key is
  // not turned into a positional read.
  const std::string& idx0 = raw_idx_exprs[0];
  return "(" + b + "[" + idx0 + "] if isinstance(" + b + ", dict) else " + b + "[" +
         position_code(idx0, dims_decl, 0) + "])";
}

}  // namespace

namespace translator {

// Builds the Python tuple for both tuple expressions and index keys. Nested tuples recurse, and
// elements that are no nodes are written as literals.
std::string tuple_literal_text(GurobiCodeGenerator& gen, const Value& tuple_node,
                               const IteratorMap& current_iterators, bool symbolic) {
  Value elements = tuple_node.get("elements", Value::list());
  std::vector<std::string> texts;
  for (const Value& element : elements.items()) {
    // The general handler would write 1 or 0 for a boolean; inside a tuple it stays True or False.
    if (element.is_dict() && element.get("type") == Value("boolean_literal"))
      texts.push_back(element.get("value").truthy() ? "True" : "False");
    else if (element.is_dict() && element.get("type") == Value("tuple_literal"))
      texts.push_back(tuple_literal_text(gen, element, current_iterators, symbolic));
    else if (element.is_dict())
      texts.push_back(gen._expression_text(element, current_iterators, symbolic));
    else
      texts.push_back(script_literal(element));
  }
  // Without the trailing comma Python would read (5) as the number 5, not as a tuple.
  if (texts.size() == 1) return "(" + texts[0] + ",)";
  // No elements at all give "()", Python's empty tuple.
  std::string out = "(";
  for (std::size_t i = 0; i < texts.size(); ++i) {
    if (i) out += ", ";
    out += texts[i];
  }
  return out + ")";
}

}  // namespace translator

Value GurobiCodeGenerator::_expr_tuple_literal(const Value& expr_node,
                                               const IteratorMap& current_iterators,
                                               bool symbolic) {
  // The test stands here because tuple_literal_text makes none itself.
  if (_expr_depends_on_decision_var(expr_node))
    translator::refuse_over_decision_variables("a tuple (<...>)");
  return Value(translator::tuple_literal_text(*this, expr_node, current_iterators, symbolic));
}

Value GurobiCodeGenerator::_expr_indexed_name(const Value& expr_node,
                                              const IteratorMap& current_iterators, bool symbolic) {
  // Each call gets an object of its own, so in a[b[i]] the inner name, which comes back through
  // the dispatch, cannot overwrite the outer base_name_.
  return IndexedNameRender(*this, current_iterators, symbolic).render(expr_node);
}

// Reads a field of a record that may be a mapping or a plain tuple in the script. When the tuple
// type is known, the text handles both; otherwise it reads by field name alone.
Value GurobiCodeGenerator::_expr_field_access(const Value& expr_node,
                                              const IteratorMap& current_iterators, bool) {
  const std::string base_str = _expression_text(expr_node.at("base"), current_iterators);
  const Value& field = expr_node.at("field");
  const Value& base_node = expr_node.at("base");
  Value tuple_type;
  Value sem_type = base_node.is_dict() ? base_node.get("sem_type") : Value();
  // The type noted on the node itself takes precedence; the guess from the declarations below is
  // made only without a usable one.
  if (sem_type.truthy() && tuple_types.contains(sem_type)) {
    tuple_type = sem_type;
  } else if (base_node.is_dict() && base_node.get("type") == Value("name")) {
    // A loop variable over a set of tuples: the first set of tuples the model declares.
    Value varname = base_node.get("value");
    // The name must be a loop variable in scope; for other names the type stays unknown.
    if (current_iterators.contains(varname)) {
      for (const Value& decl : declarations_of(ast).items()) {
        if (decl.get("type") == Value("set_of_tuples") && decl.get("name").truthy()) {
          tuple_type = decl.get("tuple_type");
          break;
        }
      }
    }
  }
  const std::string field_literal = script_literal(field);
  if (tuple_type.truthy() && tuple_types.contains(tuple_type)) {
    const Value& fields = *tuple_types.find(tuple_type);
    // The index counts the fields in the order the tuple type lists them, from 0. The third field,
    // cost, of record t is thus read by its name if t is a dict and as t[2] otherwise.
    std::size_t idx = 0;
    for (const Value& entry : fields.items()) {
      if (entry.at("name") == field) {
        // The enclosing parentheses keep the conditional in one piece; without them a following "+
        // 1" would join the else branch only.
        std::string out = "(";
        out += base_str;
        out += "[" + field_literal + "] if isinstance(";
        out += base_str;
        out += ", dict) else ";
        out += base_str;
        out += "[" + std::to_string(idx) + "])";
        return Value(std::move(out));
      }
      ++idx;
    }
  }
  // Also reached when the type is known but has no field of this name; the text then works for
  // mappings, not for plain tuples.
  return Value(base_str + "[" + field_literal + "]");
}

}  // namespace zelmar::grb_emitter
