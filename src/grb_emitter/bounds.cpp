// Bounds of decision variables known before the constraints are written: from declarations and
// from constraints that bound one variable by a number.
//
// A constraint bounds a variable only where it holds: a top-level `x <= 5` bounds the scalar x,
// a top-level `x[2] <= 5` only the element x[2], and `forall(i in I) x[i] <= 5` every element
// only when the loop runs over exactly the variable's own index sets in order, with no filter.
// A sub-range, a filter, another index expression or a nested constraint bounds nothing.
//
// The generator's own record (_collected_lbs/_collected_ubs, by variable name) keeps the loosest
// bound of each side, which every recorded constraint implies. The column bounds written into the
// script are applied one after the other, so each column ends with its tightest: every recorded
// constraint holds at every feasible point.
//
// The script reads the bounds of its columns when it ties truth columns to comparisons, so the
// bounds found here are written as column bounds (after the declarations, before the objective)
// in scripts that have truth columns; the constraints themselves stay as they are. An integer
// variable's bound is written and recorded as the whole value it allows (x <= 185.100471 is
// x.UB 185.0), as the default back end writes it: the helpers that read the columns' bounds size
// their big-M and margins from the values the column can take.
#include <cmath>
#include <string>

#include "grb_emitter/grb_emitter.hpp"
#include "grb_emitter/loops_support.hpp"
#include "shared_types/pytext.hpp"
#include "shared_types/script_text.hpp"
#include "shared_types/whole_bounds.hpp"

namespace zelmar::grb_emitter {

namespace {

// The number a "number" node (or its negation) holds, if it is one.
std::optional<double> number_of(const Value& node) {
  const Value n = unwrap_parens(node);
  if (!n.is_dict()) return std::nullopt;
  if (n.get("type") == Value("number") && n.get("value").is_number())
    return n.get("value").as_float();
  if (n.get("type") == Value("uminus")) {
    if (auto v = number_of(n.get("value"))) return -*v;
  }
  return std::nullopt;
}

bool is_literal_index(const Value& node) {
  const Value n = unwrap_parens(node);
  if (!n.is_dict()) return false;
  const Value type = n.get("type");
  return type == Value("number") || type == Value("string_literal") ||
         type == Value("number_literal_index") || type == Value("string_literal_index");
}

// The name of the domain of one variable dimension or loop range, when it is a declared range
// or set named in the model.
std::optional<std::string> domain_name(const Value& node) {
  if (!node.is_dict()) return std::nullopt;
  const Value type = node.get("type");
  if (type != Value("named_range") && type != Value("named_range_dimension") &&
      type != Value("named_set") && type != Value("named_set_dimension"))
    return std::nullopt;
  const Value name = node.get("name");
  if (!name.is_str()) return std::nullopt;
  return name.as_str();
}

// The variable side, the operator read from it and the number of a one-variable bound.
struct OneBound {
  Value var;
  std::string op;
  double value;
};

// The sides a one-variable bound sets: the lower for ">=" and "==", the upper for "<=" and "==";
// over a variable that takes whole values only, each as the whole value it allows.
struct BoundSides {
  std::optional<double> lower;
  std::optional<double> upper;
};

bool whole_declaration(const Value& decl) {
  const Value var_type = decl.is_dict() ? decl.get("var_type") : Value();
  return var_type == Value("boolean") || var_type == Value("int") || var_type == Value("int+");
}

BoundSides sides_of(const OneBound& b, bool whole) {
  BoundSides out;
  if (b.op != "<=") out.lower = whole ? rules::whole_lower_bound(b.value) : b.value;
  if (b.op != ">=") out.upper = whole ? rules::whole_upper_bound(b.value) : b.value;
  return out;
}

std::optional<OneBound> one_bound(const Value& node) {
  if (!node.is_dict() || node.get("type") != Value("constraint")) return std::nullopt;
  const Value op = node.get("op");
  if (op != Value(">=") && op != Value("<=") && op != Value("==")) return std::nullopt;
  const Value left = unwrap_parens(node.get("left"));
  const Value right = unwrap_parens(node.get("right"));
  auto is_var_ref = [](const Value& n) {
    return n.is_dict() &&
           (n.get("type") == Value("name") || n.get("type") == Value("indexed_name"));
  };
  if (auto v = number_of(right); v && is_var_ref(left)) return OneBound{left, op.as_str(), *v};
  if (auto v = number_of(left); v && is_var_ref(right)) {
    std::string o = op.as_str();
    if (o == ">=")
      o = "<=";
    else if (o == "<=")
      o = ">=";
    return OneBound{right, o, *v};
  }
  return std::nullopt;
}

// One run of _collect_variable_bounds: walks the constraints that hold unconditionally, records
// the bounds they imply and gathers the script lines that apply them to the columns.
class VariableBoundCollector {
 public:
  explicit VariableBoundCollector(GurobiCodeGenerator& gen) : gen_(gen) {}

  // Constraints that hold unconditionally: the top level, and the bodies of loops without
  // iterators or filter (which run once).
  void walk(const Value& constraints) {
    std::vector<Value> pending(constraints.items().begin(), constraints.items().end());
    for (std::size_t next = 0; next < pending.size(); ++next) {
      const Value node = pending[next];
      if (!node.is_dict()) continue;
      if (auto b = one_bound(node)) {
        top_level_bound(*b);
        continue;
      }
      // forall(i in I, j in J) x[i][j] op number over exactly the variable's own index sets.
      if (node.get("type") != Value("forall_constraint") || !node.get("index_constraint").is_none())
        continue;
      const Value iterators =
          node.get("iterators").is_list() ? node.get("iterators") : Value::list();
      std::vector<Value> bodies;
      if (node.get("constraint").is_dict()) bodies.push_back(node.get("constraint"));
      if (node.get("constraints").is_list())
        for (const Value& c : node.get("constraints").items()) bodies.push_back(c);
      if (iterators.size() == 0) {
        pending.insert(pending.end(), bodies.begin(), bodies.end());
        continue;
      }
      for (const Value& body : bodies) loop_bound(body, iterators);
    }
  }

  // After the declarations' model.update(), before the objective; or kept for the logic
  // helpers to place when they are not written yet.
  void place_lines() {
    if (lines_.empty()) return;
    lines_.emplace_back("model.update()");
    const std::size_t at = gen_._declarations_end.value_or(gen_.gurobi_code_lines.size());
    if (gen_._logic_helpers_written) {
      gen_._insert_code_lines(at, lines_);
      return;
    }
    gen_._bound_lines_at = at;
    gen_._bound_lines = std::move(lines_);
  }

 private:
  void record(const std::string& name, double value, bool lower) {
    Dict& bounds = lower ? *gen_._collected_lbs : *gen_._collected_ubs;
    const Value* known = bounds.find(Value(name));
    if (!known || (lower ? value < known->as_float() : value > known->as_float()))
      bounds.set(Value(name), Value(value));
  }

  void record_both(const std::string& name, const BoundSides& b) {
    if (b.lower) record(name, *b.lower, true);
    if (b.upper) record(name, *b.upper, false);
  }

  // The numbers start..end of a range written with numbers, directly or through its
  // declaration.
  std::optional<std::pair<double, double>> numeric_range(const Value& node) {
    if (!node.is_dict()) return std::nullopt;
    Value range = node;
    const Value type = node.get("type");
    if ((type == Value("named_range") || type == Value("named_range_dimension")) &&
        node.get("name").is_str())
      range =
          gen_._find_declaration_by_name(node.get("name").as_str(), {"range_declaration_inline"});
    else if (type != Value("range_specifier") && type != Value("range_index"))
      return std::nullopt;
    if (!range.is_dict()) return std::nullopt;
    const auto start = number_of(range.get("start"));
    const auto end = number_of(range.get("end"));
    if (!start || !end) return std::nullopt;
    return std::pair(*start, *end);
  }

  // Whether a loop runs over exactly the index set of a variable dimension.
  bool same_domain(const Value& loop_range, const Value& dimension) {
    const auto a = domain_name(loop_range);
    const auto b = domain_name(dimension);
    if (a && b && *a == *b) return true;
    const auto ra = numeric_range(loop_range);
    const auto rb = numeric_range(dimension);
    return ra && rb && *ra == *rb;
  }

  // `target` is the script text of one column (or "_zmr_v" inside a loop over all of them).
  void bound_lines(const std::string& target, const BoundSides& b, const std::string& indent) {
    if (b.lower)
      lines_.push_back(indent + target + ".LB = max(" + target + ".LB, " + float_literal(*b.lower) +
                       ")");
    if (b.upper)
      lines_.push_back(indent + target + ".UB = min(" + target + ".UB, " + float_literal(*b.upper) +
                       ")");
  }

  // A bound on a scalar variable, or on one element named by literal indices (that element only).
  void top_level_bound(const OneBound& b) {
    const Value& var = b.var;
    const Value name = var.get(var.get("type") == Value("name") ? "value" : "name");
    const Value dims = var.get("dimensions");
    if (!name.is_str()) return;
    if (var.get("type") == Value("name") || (dims.is_list() && dims.size() == 0)) {
      const Value decl = gen_._find_declaration_by_name(name.as_str(), {"dvar"});
      const BoundSides sides = sides_of(b, whole_declaration(decl));
      record_both(name.as_str(), sides);
      if (var.get("type") == Value("name") && decl.is_dict())
        bound_lines(gen_._expression_text(var, IteratorMap()), sides, "");
      return;
    }
    if (!dims.is_list()) return;
    const Value decl = gen_._find_declaration_by_name(name.as_str(), {"dvar_indexed"});
    if (!decl.is_dict()) return;
    bool literal = true;
    for (const Value& d : dims.items()) literal = literal && is_literal_index(d);
    if (!literal) return;
    bound_lines(gen_._expression_text(var, IteratorMap()), sides_of(b, whole_declaration(decl)),
                "");
  }

  // A loop body x[i][j] op number that bounds every element: its indices are the loop's
  // iterators, in order, each over exactly the variable's own index set.
  void loop_bound(const Value& body, const Value& iterators) {
    auto b = one_bound(body);
    if (!b || b->var.get("type") != Value("indexed_name")) return;
    const Value name = b->var.get("name");
    const Value dims = b->var.get("dimensions");
    if (!name.is_str() || !dims.is_list() || dims.size() != iterators.size()) return;
    const Value decl = gen_._find_declaration_by_name(name.as_str(), {"dvar_indexed"});
    if (!decl.is_dict() || !decl.get("dimensions").is_list() ||
        decl.get("dimensions").size() != dims.size())
      return;
    bool whole = true;
    for (std::size_t k = 0; k < dims.size() && whole; ++k) {
      const Value d = unwrap_parens(dims[k]);
      const Value& it = iterators[k];
      const Value index_name = !d.is_dict()                                     ? Value()
                               : d.get("type") == Value("name")                 ? d.get("value")
                               : d.get("type") == Value("name_reference_index") ? d.get("name")
                                                                                : Value();
      whole = index_name.is_str() && index_name == it.get("iterator") &&
              same_domain(it.get("range"), decl.get("dimensions")[k]);
    }
    if (!whole) return;
    const BoundSides sides = sides_of(*b, whole_declaration(decl));
    record_both(name.as_str(), sides);
    const auto it = gen_.gurobi_var_map.find(name);
    const std::string var_text = it ? py_str(*it) : script_name(name.as_str());
    lines_.push_back("for _zmr_v in " + var_text + ".values():");
    bound_lines("_zmr_v", sides, "    ");
  }

  GurobiCodeGenerator& gen_;
  std::vector<std::string> lines_;
};

}  // namespace

void GurobiCodeGenerator::_collect_variable_bounds(const Value& constraints) {
  if (!_collected_lbs) _collected_lbs = Dict();
  if (!_collected_ubs) _collected_ubs = Dict();
  VariableBoundCollector run(*this);
  run.walk(constraints);
  run.place_lines();
}

Value GurobiCodeGenerator::_linear_bounds_safe(const Value& node) {
  if (!node.is_dict()) return Value();
  const Value type = node.get("type");
  auto pair = [](std::optional<double> lo, std::optional<double> hi) {
    return Value::list({lo ? Value(*lo) : Value(), hi ? Value(*hi) : Value()});
  };
  auto member = [](const Value& p, std::size_t k) -> std::optional<double> {
    const Value& v = p[k];
    if (v.is_none()) return std::nullopt;
    return v.as_float();
  };
  if (type == Value("parenthesized_expression")) return _linear_bounds_safe(node.get("expression"));
  if (type == Value("number")) {
    const Value v = node.get("value");
    const double d = v.is_none() ? 0.0 : v.as_float();
    return pair(d, d);
  }
  if (type == Value("name") || type == Value("indexed_name")) {
    const Value name = type == Value("name") ? node.get("value") : node.get("name");
    if (!name.is_str()) return pair(std::nullopt, std::nullopt);
    const Value decl = _find_declaration_by_name(name.as_str(), {"dvar", "dvar_indexed"});
    if (!decl.is_dict()) return pair(std::nullopt, std::nullopt);
    const Value var_type = decl.get("var_type");
    std::optional<double> lo, hi;
    if (var_type == Value("boolean")) lo = 0.0, hi = 1.0;
    if (var_type == Value("int+") || var_type == Value("float+")) lo = 0.0;
    // Declared numeric bounds ("in a..b") where the declaration carries them as numbers.
    for (const char* key : {"lower_bound", "lb", "range_start"})
      if (auto v = number_of(decl.get(key)); v && (!lo || *v > *lo)) lo = v;
    for (const char* key : {"upper_bound", "ub", "range_end"})
      if (auto v = number_of(decl.get(key)); v && (!hi || *v < *hi)) hi = v;
    if (_collected_lbs)
      if (const Value* v = _collected_lbs->find(name); v && (!lo || v->as_float() > *lo))
        lo = v->as_float();
    if (_collected_ubs)
      if (const Value* v = _collected_ubs->find(name); v && (!hi || v->as_float() < *hi))
        hi = v->as_float();
    return pair(lo, hi);
  }
  if (type == Value("binop")) {
    const Value op = node.get("op");
    if (op != Value("+") && op != Value("-") && op != Value("*")) return Value();
    const Value l = _linear_bounds_safe(node.get("left"));
    const Value r = _linear_bounds_safe(node.get("right"));
    if (l.is_none() || r.is_none()) return Value();
    const auto ll = member(l, 0), lu = member(l, 1), rl = member(r, 0), ru = member(r, 1);
    if (op == Value("+"))
      return pair(ll && rl ? std::optional(*ll + *rl) : std::nullopt,
                  lu && ru ? std::optional(*lu + *ru) : std::nullopt);
    if (op == Value("-"))
      return pair(ll && ru ? std::optional(*ll - *ru) : std::nullopt,
                  lu && rl ? std::optional(*lu - *rl) : std::nullopt);
    // A product is linear only with a number on one side.
    const Value ln = unwrap_parens(node.get("left"));
    const Value rn = unwrap_parens(node.get("right"));
    const bool left_number = ln.is_dict() && ln.get("type") == Value("number");
    const bool right_number = rn.is_dict() && rn.get("type") == Value("number");
    if (!left_number && !right_number) return Value();
    const double k = left_number ? *ll : *rl;
    const auto lo = left_number ? rl : ll;
    const auto hi = left_number ? ru : lu;
    if (k == 0.0) return pair(0.0, 0.0);
    auto scaled = [k](std::optional<double> v) { return v ? std::optional(*v * k) : std::nullopt; };
    return k > 0 ? pair(scaled(lo), scaled(hi)) : pair(scaled(hi), scaled(lo));
  }
  if (type == Value("sum")) {
    // The number of terms (after the filter) is known only when the script runs: a bound holds
    // only on a side where every term is bounded by 0 (sum of terms >= 0 when each is >= 0).
    const Value body = _linear_bounds_safe(node.get("expression"));
    if (body.is_none()) return Value();
    const auto lo = member(body, 0), hi = member(body, 1);
    return pair(lo && *lo >= 0 ? std::optional(0.0) : std::nullopt,
                hi && *hi <= 0 ? std::optional(0.0) : std::nullopt);
  }
  return Value();
}

double GurobiCodeGenerator::_estimate_M(const Value& left, const Value& right) {
  const Value lb = _linear_bounds_safe(left);
  const Value rb = _linear_bounds_safe(right);
  if (lb.is_none() || rb.is_none()) return BIG_M_DEFAULT;
  for (const Value* b : {&lb, &rb})
    if ((*b)[0].is_none() || (*b)[1].is_none()) return BIG_M_DEFAULT;
  const double diff_lower = lb[0].as_float() - rb[1].as_float();
  const double diff_upper = lb[1].as_float() - rb[0].as_float();
  double m = std::fabs(diff_lower);
  if (std::fabs(diff_upper) > m) m = std::fabs(diff_upper);
  if (1e-9 > m) m = 1e-9;
  return m;
}

}  // namespace zelmar::grb_emitter
