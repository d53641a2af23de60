// Comparison constraints of the Gurobi script: one comparison between two expressions.
//
// The linear form is one model.addConstr line, or, where the numbers it reads may be fractional
// over integer columns only, one _zmr_plain line that states it on its lattice when the script
// finds its threshold off it (reify.cpp); a comparison of data with data is one row that
// holds trivially or has no solution, decided when the script runs. The other forms a comparison
// can take (a boolean variable tied to a comparison, counts of comparisons, a variable equated with
// such a count, `!=`) are recognised by shape, in the order they are tried, and refused by name
// until they are built, so that none of them can reach the linear line and become a wrong model.
//
// Strict `<` and `>`: gurobipy states no strict rows. When every decision variable that keeps a
// coefficient in d = lhs - rhs takes whole values (boolean or integer), d takes values on a grid
// once its coefficients are scaled to whole numbers, so d < 0 is exactly k*d <= -1 for the scale
// k. The coefficients are only known when the script runs (they may come from data over loop
// values, and terms may cancel), so the script gathers d's terms by variable there, refuses a
// continuous variable with a nonzero coefficient with the SciPy back end's message (as that back
// end does for the same row), and finds k: the least common denominator of the coefficients, each
// read as a fraction with a denominator up to 10**6, with the threshold ceil(-k*c) - 1 for the
// constant c (within 1e-9 of a whole number counts as that number, so 0.1 * 30 is 3).
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "grb_emitter/grb_emitter.hpp"
#include "grb_emitter/loops_support.hpp"
#include "shared_types/pytext.hpp"
#include "shared_types/refusal_text.hpp"

namespace zelmar::grb_emitter {

namespace {

bool is_one_of(const std::string& op, std::initializer_list<const char*> ops) {
  for (const char* o : ops)
    if (op == o) return true;
  return false;
}

// The script line of `left op right` for a strict op: the helper states it on the lattice of its
// whole columns, or refuses it where it cannot be stated exactly (a continuous column, or
// coefficients without a lattice the solver can use), as the default back end does.
void emit_strict_rows(GurobiCodeGenerator& gen, const std::string& op, const std::string& left,
                      const std::string& right, const std::string& name) {
  const std::string refusal = refusal_text::strict_comparison(op);
  gen._ensure_logic_helpers();
  // Where the refusal stands in the model, for the message the script raises.
  std::string place;
  if (gen._statement_place)
    place = ", place=(" + std::to_string(gen._statement_place->line) + ", " +
            std::to_string(gen._statement_place->column) + ")";
  gen._add_code_line("_zmr_strict(model, " + left + ", " + py_repr(Value(op)) + ", " + right +
                     ", " + py_repr(Value(refusal)) + ", name=" + name + place + ")");
}

// Whether every number inside a data value is whole (bools and texts count as whole).
bool all_numbers_whole(const Value& value) {
  std::vector<const Value*> pending{&value};
  while (!pending.empty()) {
    const Value* v = pending.back();
    pending.pop_back();
    if (v->is_float()) {
      const double x = v->as_float();
      if (!std::isfinite(x) || x != std::trunc(x)) return false;
    } else if (v->is_sequence()) {
      for (const Value& item : v->items()) pending.push_back(&item);
    } else if (v->is_dict()) {
      for (const auto& [key, item] : v->as_dict()) pending.push_back(&item);
    }
  }
  return true;
}

// What the numbers a row reads may be, as far as the model and its data tell before the script
// runs, from least to most telling: all whole, some possibly fractional, or a continuous column
// among them (the row is then one of real numbers, which the solver states as written).
enum class RowNumbers { Whole, Fractional, Continuous };

class RowNumberReader {
 public:
  explicit RowNumberReader(GurobiCodeGenerator& gen) : gen_(gen) {}

  RowNumbers read(const Value& node) {
    if (node.is_sequence()) {
      RowNumbers out = RowNumbers::Whole;
      for (const Value& child : node.items()) out = std::max(out, read(child));
      return out;
    }
    if (!node.is_dict()) return RowNumbers::Whole;
    const Value type_value = node.get("type");
    const std::string* type = type_value.if_str();
    if (!type) return RowNumbers::Fractional;
    if (*type == "number") {
      const Value v = node.get("value");
      return v.is_number() && all_numbers_whole(v) ? RowNumbers::Whole : RowNumbers::Fractional;
    }
    if (*type == "parenthesized_expression" || *type == "sum") return read(node.get("expression"));
    if (*type == "uminus") return read(node.get("value"));
    if (*type == "binop") {
      const Value op = node.get("op");
      const RowNumbers sides = std::max(read(node.get("left")), read(node.get("right")));
      if (op == Value("+") || op == Value("-") || op == Value("*")) return sides;
      // A comparison of data is 0 or 1 (one over decision variables is a truth column,
      // stated before a plain row is reached).
      for (const char* cmp : {"<", "<=", ">", ">=", "==", "!="})
        if (op == Value(cmp)) return RowNumbers::Whole;
      return std::max(sides, RowNumbers::Fractional);
    }
    if (*type == "conditional") return std::max(read(node.get("then")), read(node.get("else")));
    // Truth values: 0 or 1.
    if (*type == "not" || *type == "and" || *type == "or" || *type == "implies" ||
        *type == "boolean_literal")
      return RowNumbers::Whole;
    if (*type == "name") return named(node.get("value"));
    if (*type == "indexed_name") return named(node.get("name"));
    if (*type == "field_access")
      return all_data_whole() ? RowNumbers::Whole : RowNumbers::Fractional;
    return RowNumbers::Fractional;
  }

 private:
  RowNumbers named(const Value& name) {
    const std::string* text = name.if_str();
    if (!text) return RowNumbers::Fractional;
    const Value decl = gen_._find_declaration_by_name(*text);
    if (!decl.is_dict())
      // A loop variable: one of the values of a range or a set of the data.
      return all_data_whole() ? RowNumbers::Whole : RowNumbers::Fractional;
    const Value type = decl.get("type");
    if (type == Value("dvar") || type == Value("dvar_indexed")) {
      const Value vt = decl.get("var_type");
      const bool whole = vt == Value("boolean") || vt == Value("int") || vt == Value("int+");
      return whole ? RowNumbers::Whole : RowNumbers::Continuous;
    }
    const std::string* decl_type = type.if_str();
    if (!decl_type || decl_type->rfind("parameter", 0) != 0) return RowNumbers::Fractional;
    auto [at, fresh] = gen_._whole_data_by_name.try_emplace(*text, false);
    if (fresh) at->second = all_numbers_whole(gen_.data_dict.get(*text));
    return at->second ? RowNumbers::Whole : RowNumbers::Fractional;
  }

  bool all_data_whole() {
    if (!gen_._all_data_whole) {
      bool whole = all_numbers_whole(gen_.data_dict);
      const Value decls = gen_.ast.is_dict() ? gen_.ast.get("declarations") : Value();
      if (whole && decls.is_list())
        for (const Value& decl : decls.items())
          whole = whole && (!decl.is_dict() || all_numbers_whole(decl.get("value")));
      gen_._all_data_whole = whole;
    }
    return *gen_._all_data_whole;
  }

  GurobiCodeGenerator& gen_;
};

}  // namespace

void GurobiCodeGenerator::_constraint_constraint(const Value& constraint_node,
                                                 const std::string& constr_name_prefix,
                                                 const Iterators& current_iterators) {
  Value op_value = constraint_node.at("op");
  Value left_node = constraint_node.at("left");
  Value right_node = constraint_node.at("right");
  Value L = unwrap_parens(left_node);
  Value R = unwrap_parens(right_node);

  auto is_true_literal = [](const Value& n) {
    if (!n.is_dict() || n.get("type") != Value("boolean_literal")) return false;
    const Value v = n.get("value");
    return v.is_bool() && v.as_bool();
  };
  // A comparison equated with true is the comparison itself (one rewrite at most).
  if (op_value == Value("==") && is_true_literal(R) && is_comparison_node(L)) {
    op_value = L.at("op");
    left_node = L.at("left");
    right_node = L.at("right");
    L = unwrap_parens(left_node);
    R = unwrap_parens(right_node);
  } else if (op_value == Value("==") && is_true_literal(L) && is_comparison_node(R)) {
    op_value = R.at("op");
    left_node = R.at("left");
    right_node = R.at("right");
    L = unwrap_parens(left_node);
    R = unwrap_parens(right_node);
  }
  const std::string op = py_str(op_value);

  // Data compared with data: Python decides the comparison when the script runs, and the row
  // is 0 <= 0 when it holds and 0 <= -1 (no solution) when it fails, for every operator.
  if (!mentions_decision_variable(*this, left_node) &&
      !mentions_decision_variable(*this, right_node)) {
    const std::string left_text = _expression_text(left_node, current_iterators);
    const std::string right_text = _expression_text(right_node, current_iterators);
    _add_code_line("model.addConstr(gp.LinExpr(0 if ((" + left_text + ") " + op + " (" +
                   right_text + ")) else 1) <= 0, name=" + _format_name_expr(constr_name_prefix) +
                   ")");
    return;
  }

  // Booleans tied to comparisons, counts of comparisons, comparisons inside arithmetic and `!=`
  // are stated through truth columns (reify.cpp).
  if (_constraint_logic_form(op, left_node, right_node, constr_name_prefix, current_iterators))
    return;

  auto is_bool_dvar_node = [&](const Value& node) {
    if (!node.is_dict()) return false;
    const Value type = node.get("type");
    Value name;
    if (type == Value("name"))
      name = node.get("value");
    else if (type == Value("indexed_name"))
      name = node.get("name");
    else
      return false;
    if (!name.is_str()) return false;
    const Value decl = _find_declaration_by_name(name.as_str());
    return decl.is_dict() && decl.get("var_type") == Value("boolean");
  };
  auto is_sum_of_comparisons = [](const Value& n) {
    const Value s = unwrap_parens(n);
    if (!s.is_dict() || s.get("type") != Value("sum")) return false;
    return is_comparison_node(unwrap_parens(s.get("expression")));
  };
  auto refuse = [](const std::string& form) {
    throw SemanticError("Semantic Error: " + form + " is not supported by the Gurobi back end yet");
  };

  // A comparison over data only is a 0/1 number when the script runs, which the linear line
  // states as it is (`b >= (n > 0)`, `y == (sum(i in I) (d[i] > 0) >= 2)`); the nets below
  // catch only a comparison over decision variables that the truth columns did not take.
  if (is_one_of(op, {"==", "<=", ">="}) &&
      ((is_bool_dvar_node(left_node) && is_comparison_node(R) &&
        mentions_decision_variable(*this, R)) ||
       (is_bool_dvar_node(right_node) && is_comparison_node(L) &&
        mentions_decision_variable(*this, L))))
    refuse("A boolean variable tied to a comparison");
  if (is_one_of(op, {">", ">=", "==", "<=", "<"}) && right_node.is_dict() &&
      right_node.get("type") == Value("number") && is_sum_of_comparisons(left_node) &&
      mentions_decision_variable(*this, left_node))
    refuse("A bound on how many comparisons hold");
  if (op == "==" && right_node.is_dict()) {
    const Value r = unwrap_parens(right_node);
    const Value r_op = r.is_dict() ? r.get("op") : Value();
    if (r.is_dict() && (r.get("type") == Value("constraint") || r.get("type") == Value("binop")) &&
        (r_op == Value(">=") || r_op == Value(">")) && r.get("right").is_dict() &&
        r.get("right").get("type") == Value("number") && is_sum_of_comparisons(r.get("left")) &&
        mentions_decision_variable(*this, r.get("left")))
      refuse("A variable equated with a count of comparisons reaching a bound");
  }
  if (op == "!=") refuse("A '!=' constraint");
  // A side that is itself a comparison over decision variables stands for its truth value;
  // written as it is, gurobipy would compare two constraint objects instead.
  if ((is_comparison_node(L) && mentions_decision_variable(*this, L)) ||
      (is_comparison_node(R) && mentions_decision_variable(*this, R)))
    refuse("A comparison whose side is the truth value of a comparison over decision variables");

  if (op == "<" || op == ">") {
    const std::string left_text = _expression_text(left_node, current_iterators);
    const std::string right_text = _expression_text(right_node, current_iterators);
    emit_strict_rows(*this, op, left_text, right_text, _format_name_expr(constr_name_prefix));
    return;
  }

  const std::string left_text = _expression_text(left_node, current_iterators);
  const std::string right_text = _expression_text(right_node, current_iterators);
  // Over integer columns, a row whose numbers may be fractional may lie off the lattice of its
  // columns by less than Gurobi's tolerances (x == -334.999999 met at x = -335): the script
  // decides it from the coefficients it reads. A row of whole numbers, or one with a continuous
  // column, is exact as written.
  if (RowNumberReader reader(*this);
      std::max(reader.read(left_node), reader.read(right_node)) == RowNumbers::Fractional) {
    _ensure_logic_helpers();
    _add_code_line("_zmr_plain(model, " + left_text + ", " + py_repr(Value(op)) + ", " +
                   right_text + ", name=" + _format_name_expr(constr_name_prefix) + ")");
    return;
  }
  _add_code_line("model.addConstr(" + left_text + " " + op + " " + right_text +
                 ", name=" + _format_name_expr(constr_name_prefix) + ")");
}

}  // namespace zelmar::grb_emitter
