// The reach check (reach_check.hpp): a walk over one statement that proves what it can from the
// loops' domains and keeps the rest, then, where something was kept, a run over the statement's
// points in the order the model's loops take them, which evaluates each kept read there.
#include "grb_emitter/reach_check.hpp"

#include <cmath>
#include <functional>
#include <limits>
#include <set>
#include <unordered_map>
#include <unordered_set>

#include "grb_emitter/grb_emitter.hpp"
#include "grb_emitter/reach_support.hpp"
#include "shared_types/pytext.hpp"
#include "shared_types/refusal_text.hpp"
#include "shared_types/source_pos.hpp"

namespace zelmar::grb_emitter {

using reach::Array;
using reach::CannotTell;
using reach::Dim;
using reach::Frame;
using reach::Span;
using reach::unwrapped;
using reach::variable_name;

namespace {

const Dict* key_of(const Value& node) { return &node.as_dict(); }

// Interval arithmetic that gives up on overflow.
std::optional<Span> add(const Span& a, const Span& b) {
  Span out;
  if (__builtin_add_overflow(a.lo, b.lo, &out.lo) || __builtin_add_overflow(a.hi, b.hi, &out.hi))
    return std::nullopt;
  return out;
}

std::optional<Span> negate(const Span& a) {
  if (a.lo == std::numeric_limits<std::int64_t>::min()) return std::nullopt;
  return Span{-a.hi, -a.lo};
}

std::optional<Span> multiply(const Span& a, const Span& b) {
  std::int64_t p[4];
  if (__builtin_mul_overflow(a.lo, b.lo, &p[0]) || __builtin_mul_overflow(a.lo, b.hi, &p[1]) ||
      __builtin_mul_overflow(a.hi, b.lo, &p[2]) || __builtin_mul_overflow(a.hi, b.hi, &p[3]))
    return std::nullopt;
  return Span{std::min({p[0], p[1], p[2], p[3]}), std::max({p[0], p[1], p[2], p[3]})};
}

// The comparison `a op b` seen from b's side (b op' a).
std::string flipped(const std::string& op) {
  if (op == "<") return ">";
  if (op == "<=") return ">=";
  if (op == ">") return "<";
  if (op == ">=") return "<=";
  return op;
}

// The comparison that holds where `a op b` does not.
std::string negated(const std::string& op) {
  if (op == "<") return ">=";
  if (op == "<=") return ">";
  if (op == ">") return "<=";
  if (op == ">=") return "<";
  if (op == "==") return "!=";
  if (op == "!=") return "==";
  return "";
}

}  // namespace

class ReachCheck::Walk {
 public:
  Walk(const Value& ast, Value data) : model_(ast, std::move(data)), eval_(model_) {}

  void constraint(const Value& node, std::function<std::string()> describe) {
    describe_ = std::move(describe);
    top_ = &node;
    begin();
    collect_statement(node);
    if (!checks_.empty() || !to_run_.empty()) run_statement(node);
  }

  reach::Model& model() { return model_; }

  void objective(const Value& node) {
    describe_ = [] { return std::string("the objective"); };
    top_ = &node;
    begin();
    lowering_node(node, [&] {
      current_ = key_of(node);
      walk(node.at("expression"));
      current_ = nullptr;
      run_checks(node);
    });
  }

 private:
  // A read kept for the run, with the frames inside its statement that it is read under: an
  // access, a divisor, or the coefficient of a continuous variable in a strict comparison.
  struct Check {
    enum class Kind { Access, Divisor, Strict, Coefficient } kind = Kind::Access;
    const Value* node = nullptr;       // the access or divisor; the comparison; the data factor
    const Value* variables = nullptr;  // Coefficient: the factor it multiplies
    bool reciprocal = false;           // Coefficient: the factor divides it
    const Array* array = nullptr;
    std::vector<const Value*> factors;  // Strict: the coefficient is their product
    std::vector<Frame> inner;
    std::size_t exists_from = 0;
  };

  // The terms of a strict comparison: how often each decision variable stands in it, and the
  // continuous ones that stand as a plain term, times data only (their frames: the sums they
  // stand in, each over an index that differs from one term of the sum to the next).
  struct StrictScan {
    std::unordered_map<Value, int, PyHash, PyEq> count;
    struct Candidate {
      Value base;
      std::vector<const Value*> factors;
      std::vector<Frame> frames;
    };
    std::vector<Candidate> candidates;
    std::vector<Frame> frames;
    std::vector<Value> sum_variables;
  };

  void begin() {
    eval_.forget_nodes();
    scope_.clear();
    statement_frames_ = 0;
    current_ = nullptr;
    foralls_.clear();
    checks_.clear();
    to_run_.clear();
  }

  // ---- The walk ----

  void collect_statement(const Value& node) {
    const Value type = node.is_dict() ? node.get("type") : Value();
    if (type == Value("forall_constraint")) {
      const std::size_t outer = scope_.size();
      const std::size_t outer_statement = statement_frames_;
      foralls_.push_back(key_of(node));
      push_loop(node);
      statement_frames_ = scope_.size();
      for (const char* key : {"constraint", "constraints"}) {
        if (!node.has(key)) continue;
        const Value& body = node.at(key);
        if (body.is_sequence()) {
          for (const Value& child : body.items()) collect_statement(child);
        } else {
          collect_statement(body);
        }
      }
      foralls_.pop_back();
      scope_.resize(outer);
      statement_frames_ = outer_statement;
      return;
    }
    if (type == Value("implication_constraint") && over_data(node.at("antecedent"))) {
      // The script states the consequent only where the antecedent, over data, holds.
      current_ = key_of(node);
      const Value& antecedent = node.at("antecedent");
      walk(antecedent);
      scope_.push_back(Frame{nullptr, nullptr, &antecedent, true});
      walk(node.at("consequent"));
      scope_.pop_back();
      current_ = nullptr;
      return;
    }
    if (type == Value("constraint") || type == Value("implication_constraint")) {
      current_ = key_of(node);
      for (const char* key : {"left", "right", "antecedent", "consequent"})
        if (node.has(key)) walk(node.at(key));
      const Value op = node.get("op");
      if (type == Value("constraint") && (op == Value("<") || op == Value(">"))) strict(node);
      current_ = nullptr;
    }
  }

  // A strict comparison in which a continuous variable keeps a coefficient has no exact form:
  // where a continuous variable stands once, as a plain term times data, the data decides it at
  // each point. Anything else is left to the script, which gathers the terms.
  void strict(const Value& node) {
    StrictScan scan;
    std::vector<const Value*> factors;
    strict_terms(node.at("left"), factors, true, scan);
    strict_terms(node.at("right"), factors, true, scan);
    for (StrictScan::Candidate& c : scan.candidates) {
      if (scan.count[c.base] != 1) continue;
      Check check;
      check.kind = Check::Kind::Strict;
      check.node = &node;
      check.factors = std::move(c.factors);
      check.inner.assign(scope_.begin() + static_cast<std::ptrdiff_t>(statement_frames_),
                         scope_.end());
      check.inner.insert(check.inner.end(), c.frames.begin(), c.frames.end());
      check.exists_from = check.inner.size();
      for (const Dict* f : foralls_) to_run_.insert(f);
      checks_[current_].push_back(std::move(check));
      return;
    }
  }

  void strict_terms(const Value& node, std::vector<const Value*>& factors, bool plain,
                    StrictScan& scan) {
    const Value& n = unwrapped(node);
    if (n.is_sequence()) {
      for (const Value& child : n.items()) strict_terms(child, factors, false, scan);
      return;
    }
    if (!n.is_dict()) return;
    const Value type = n.get("type");
    const Value op = n.get("op");
    if (type == Value("name") || type == Value("indexed_name")) {
      const Value base = type == Value("name") ? n.get("value") : n.get("name");
      if (!model_.is_variable(base)) return;
      ++scan.count[base];
      if (plain && model_.is_continuous(base) && distinct_per_term(n, scan))
        scan.candidates.push_back({base, factors, scan.frames});
      return;
    }
    if (plain && type == Value("binop") && (op == Value("+") || op == Value("-"))) {
      strict_terms(n.at("left"), factors, true, scan);
      strict_terms(n.at("right"), factors, true, scan);
      return;
    }
    if (plain && type == Value("uminus")) return strict_terms(n.at("value"), factors, true, scan);
    if (plain && type == Value("binop") && (op == Value("*") || op == Value("/"))) {
      const bool left_data = over_data(n.at("left"));
      const bool right_data = over_data(n.at("right"));
      if (right_data) {
        if (op == Value("*")) factors.push_back(&n.at("right"));
        strict_terms(n.at("left"), factors, true, scan);
        if (op == Value("*")) factors.pop_back();
        return;
      }
      if (left_data && op == Value("*")) {
        factors.push_back(&n.at("left"));
        strict_terms(n.at("right"), factors, true, scan);
        factors.pop_back();
        return;
      }
    }
    if (plain && type == Value("sum")) {
      const std::size_t frames = scan.frames.size();
      const std::size_t variables = scan.sum_variables.size();
      const Value& iterators = n.at("iterators");
      for (const Value& it : iterators.items()) {
        scan.frames.push_back(Frame{&it});
        scan.sum_variables.push_back(it.at("iterator"));
      }
      if (n.has("index_constraint") && !n.at("index_constraint").is_none())
        scan.frames.back().filter = &n.at("index_constraint");
      strict_terms(n.at("expression"), factors, true, scan);
      scan.frames.resize(frames);
      scan.sum_variables.resize(variables);
      return;
    }
    for (const auto& [key, child] : n.as_dict())
      if (child.is_dict() || child.is_sequence()) strict_terms(child, factors, false, scan);
  }

  // Whether a variable inside sums names another column in each term of them: each loop
  // variable of the sums is one of its indices as it stands.
  static bool distinct_per_term(const Value& var, const StrictScan& scan) {
    if (scan.sum_variables.empty()) return true;
    const Value dims = var.get("dimensions", Value::list());
    for (const Value& v : scan.sum_variables) {
      bool found = false;
      for (const Value& d : dims.items()) {
        const Value* name = variable_name(d);
        found = found || (name && *name == v);
      }
      if (!found) return false;
    }
    return true;
  }

  // The iterators of a forall or a sum, each range walked under the iterators before it, then
  // the filter under all of them; the filter applies to what follows.
  void push_loop(const Value& node) {
    const Value& iterators = node.at("iterators");
    if (!iterators.is_sequence()) throw CannotTell{};
    for (const Value& it : iterators.items()) {
      walk(it.at("range"));
      scope_.push_back(Frame{&it});
    }
    if (node.has("index_constraint") && !node.at("index_constraint").is_none()) {
      const Value& filter = node.at("index_constraint");
      walk(filter);
      if (!scope_.empty()) scope_.back().filter = &filter;
    }
  }

  bool over_data(const Value& node) {
    if (node.is_sequence()) {
      for (const Value& child : node.items())
        if (!over_data(child)) return false;
      return true;
    }
    if (!node.is_dict()) return true;
    const Value type = node.get("type");
    if (type == Value("name") && model_.is_variable(node.get("value"))) return false;
    if (type == Value("indexed_name") && model_.is_variable(node.get("name"))) return false;
    for (const auto& [key, child] : node.as_dict())
      if ((child.is_dict() || child.is_sequence()) && !over_data(child)) return false;
    return true;
  }

  void walk(const Value& node) {
    if (node.is_sequence()) {
      for (const Value& child : node.items()) walk(child);
      return;
    }
    if (!node.is_dict()) return;
    const Value type = node.get("type");
    if (type == Value("indexed_name")) {
      walk(node.get("dimensions"));
      access(node);
      return;
    }
    if (type == Value("sum")) {
      const std::size_t outer = scope_.size();
      push_loop(node);
      walk(node.at("expression"));
      scope_.resize(outer);
      return;
    }
    if (type == Value("conditional") && over_data(node.at("condition"))) {
      const Value& condition = node.at("condition");
      walk(condition);
      for (bool holds : {true, false}) {
        scope_.push_back(Frame{nullptr, nullptr, &condition, holds});
        walk(node.at(holds ? "then" : "else"));
        scope_.pop_back();
      }
      return;
    }
    if ((type == Value("and") || type == Value("or") || type == Value("implies")) &&
        over_data(node.at("left"))) {
      // Python's `and` and `or` evaluate their right side only where the left one does not
      // decide, and a connective whose left side is over data is written as a conditional on it
      // where its right side holds decision variables.
      const Value& left = node.at("left");
      walk(left);
      scope_.push_back(Frame{nullptr, nullptr, &left, type != Value("or")});
      walk(node.at("right"));
      scope_.pop_back();
      return;
    }
    for (const auto& [key, child] : node.as_dict())
      if (child.is_dict() || child.is_sequence()) walk(child);
    if (type == Value("binop") && node.get("op") == Value("/") && over_data(node.at("right")))
      divisor(node.at("right"));
    if (type == Value("binop") && (node.get("op") == Value("*") || node.get("op") == Value("/"))) {
      const Value& left = node.at("left");
      const Value& right = node.at("right");
      const bool left_data = over_data(left);
      const bool right_data = over_data(right);
      if (node.get("op") == Value("*") && left_data != right_data)
        coefficient(left_data ? left : right, left_data ? right : left, false);
      if (node.get("op") == Value("/") && right_data && !left_data) coefficient(right, left, true);
    }
  }

  // A factor over data that multiplies (or divides) decision variables is their coefficient:
  // one that may not be a finite number (data computed as 1e308 * 10, or inf - inf) is evaluated
  // at each point, where the default back end refuses it.
  void coefficient(const Value& data, const Value& variables, bool reciprocal) {
    if (std::optional<double> b = bound(data); b && *b < 1e300) return;
    if (!current_) return;
    Check c;
    c.kind = Check::Kind::Coefficient;
    c.node = &data;
    c.variables = &variables;
    c.reciprocal = reciprocal;
    c.inner.assign(scope_.begin() + static_cast<std::ptrdiff_t>(statement_frames_), scope_.end());
    for (const Dict* f : foralls_) to_run_.insert(f);
    checks_[current_].push_back(std::move(c));
  }

  // A bound of the magnitude of a value over data at every point, as far as the declarations and
  // the data tell; none where they do not (or where it is no finite number).
  std::optional<double> bound(const Value& node) {
    const Value& n = unwrapped(node);
    if (!n.is_dict()) return std::nullopt;
    const Value type = n.get("type");
    auto finite = [](const Value& v) -> std::optional<double> {
      if (!v.is_number() || !std::isfinite(v.as_float())) return std::nullopt;
      return std::fabs(v.as_float());
    };
    if (type == Value("number") || type == Value("number_literal_index") ||
        type == Value("boolean_literal"))
      return finite(n.get("value"));
    if (const Value* name = variable_name(n)) {
      if (frame_of(*name)) return 9.3e18;  // a loop variable: an int64
      if (std::optional<Value> v = model_.scalar(*name)) return finite(*v);
      return std::nullopt;
    }
    if (type == Value("uminus")) return bound(n.at("value"));
    if (type == Value("indexed_name")) return model_.magnitude(n.at("name"));
    if (type == Value("field_access") || type == Value("field_access_index")) {
      const Value* base = variable_name(n.at("base"));
      std::optional<std::size_t> at = base ? frame_of(*base) : std::nullopt;
      if (!at) return std::nullopt;
      const Value& range = scope_[*at].iterator->at("range");
      if (range.get("type") != Value("named_set")) return std::nullopt;
      const int field = model_.field_position(n.at("base").get("sem_type"), n.at("field"));
      if (field < 0) return std::nullopt;
      return model_.magnitude(range.get("name"), field);
    }
    if (type == Value("conditional")) {
      std::optional<double> a = bound(n.at("then"));
      std::optional<double> b = bound(n.at("else"));
      if (!a || !b) return std::nullopt;
      return std::max(*a, *b);
    }
    if (type == Value("binop")) {
      const Value op = n.get("op");
      std::optional<double> a = bound(n.at("left"));
      std::optional<double> b = bound(n.at("right"));
      if (!a || !b) return std::nullopt;
      if (op == Value("+") || op == Value("-")) return *a + *b;
      if (op == Value("*")) return *a * *b;
      // A divisor smaller than the zero divisor is refused where it is read.
      if (op == Value("/")) return *a / refusal_text::kZeroDivisor;
    }
    return std::nullopt;
  }

  // The name of the first column `node` reads at the current point, as the solution names it
  // (x, x[1], z[1,red]).
  std::string column_name(const Value& node) {
    const Value& n = unwrapped(node);
    if (n.is_sequence()) {
      for (const Value& child : n.items())
        if (std::string name = column_name(child); !name.empty()) return name;
      return "";
    }
    if (!n.is_dict()) return "";
    const Value type = n.get("type");
    if (type == Value("name") && model_.is_variable(n.get("value"))) return py_str(n.get("value"));
    if (type == Value("indexed_name") && model_.is_variable(n.get("name"))) {
      std::string name = py_str(n.get("name")) + "[";
      bool first = true;
      for (const Value& d : n.get("dimensions", Value::list()).items()) {
        Value v = eval_.eval_index(d);
        const std::vector<Value> parts = v.is_tuple() ? v.items() : std::vector<Value>{v};
        for (const Value& p : parts) {
          name += (first ? "" : ",") + py_str(p);
          first = false;
        }
      }
      return name + "]";
    }
    for (const auto& [key, child] : n.as_dict())
      if (child.is_dict() || child.is_sequence())
        if (std::string name = column_name(child); !name.empty()) return name;
    return "";
  }

  void access(const Value& node) {
    const Array* arr = model_.array(node.at("name"));
    if (!arr || proven_access(node, *arr)) return;
    keep(node, arr);
  }

  void divisor(const Value& node) {
    if (!proven_divisor(node)) keep(node, nullptr);
  }

  void keep(const Value& node, const Array* arr) {
    for (const Dict* f : foralls_) to_run_.insert(f);
    if (!current_) return;  // a forall's range or filter: evaluated, so checked, by the run
    Check c;
    c.kind = arr ? Check::Kind::Access : Check::Kind::Divisor;
    c.node = &node;
    c.array = arr;
    c.inner.assign(scope_.begin() + static_cast<std::ptrdiff_t>(statement_frames_), scope_.end());
    // The read's value depends on the frames that bind what it reads; the frames inside those
    // only decide whether it is reached at all.
    std::set<std::string> reads;
    names_read(node, reads);
    for (std::size_t k = c.inner.size(); k-- > 0;) {
      const Frame& f = c.inner[k];
      if (f.iterator && f.iterator->at("iterator").is_str() &&
          reads.count(f.iterator->at("iterator").as_str())) {
        c.exists_from = k + 1;
        break;
      }
    }
    checks_[current_].push_back(std::move(c));
  }

  static void names_read(const Value& node, std::set<std::string>& out) {
    if (node.is_sequence()) {
      for (const Value& child : node.items()) names_read(child, out);
      return;
    }
    if (!node.is_dict()) return;
    if (const Value* name = variable_name(node)) out.insert(name->as_str());
    for (const auto& [key, child] : node.as_dict())
      if (child.is_dict() || child.is_sequence()) names_read(child, out);
  }

  // ---- What the loops' domains prove ----

  // The frame of scope_ that binds the loop variable `name`, or none.
  std::optional<std::size_t> frame_of(const Value& name) const {
    for (std::size_t k = scope_.size(); k-- > 0;)
      if (scope_[k].iterator && scope_[k].iterator->at("iterator") == name) return k;
    return std::nullopt;
  }

  static bool holds_division(const Value& node) {
    const Value& n = unwrapped(node);
    if (!n.is_dict()) return false;
    const Value type = n.get("type");
    if (type == Value("binop"))
      return n.get("op") == Value("/") || holds_division(n.at("left")) ||
             holds_division(n.at("right"));
    if (type == Value("uminus")) return holds_division(n.at("value"));
    if (type == Value("tuple_literal")) {
      for (const Value& e : n.get("elements", Value::list()).items())
        if (holds_division(e)) return true;
    }
    return false;
  }

  bool proven_access(const Value& node, const Array& arr) {
    const Value dims = node.get("dimensions", Value::list());
    if (!dims.is_sequence() || dims.size() != arr.dims.size()) return false;
    for (std::size_t k = 0; k < arr.dims.size(); ++k) {
      const Value& index = dims[k];
      const Dim& d = arr.dims[k];
      if (holds_division(index)) return false;
      if (d.is_set) {
        if (!in_set(index, d)) return false;
        continue;
      }
      std::optional<Span> s = span(index);
      if (!s) return false;
      if (!s->empty() && (s->lo < d.range.lo || s->hi > d.range.hi)) return false;
    }
    return true;
  }

  bool proven_divisor(const Value& node) {
    const Value& n = unwrapped(node);
    const Value type = n.is_dict() ? n.get("type") : Value();
    auto nonzero = [](const Value& v) {
      return v.is_number() && !(std::fabs(v.as_float()) < refusal_text::kZeroDivisor);
    };
    if (type == Value("number")) return nonzero(n.get("value"));
    if (type == Value("uminus")) return proven_divisor(n.at("value"));
    if (type == Value("name")) {
      if (frame_of(n.get("value"))) return false;
      std::optional<Value> v = model_.scalar(n.get("value"));
      return v && nonzero(*v);
    }
    if (type == Value("indexed_name")) return !model_.may_divide_by_zero(n.at("name"));
    return false;
  }

  // The integers an index can take at the points reached, as far as the loops' domains, their
  // filters and the conditions around the read tell; none when they do not.
  std::optional<Span> span(const Value& node) {
    const Value& n = unwrapped(node);
    if (!n.is_dict()) return std::nullopt;
    const Value type = n.get("type");
    if (type == Value("number") || type == Value("number_literal_index")) {
      const Value v = n.get("value");
      if (v.is_int() || v.is_bool()) return Span{v.as_int(), v.as_int()};
      return std::nullopt;
    }
    if (const Value* name = variable_name(n)) {
      if (frame_of(*name)) return variable_span(*name);
      std::optional<Value> v = model_.scalar(*name);
      if (v && (v->is_int() || v->is_bool())) return Span{v->as_int(), v->as_int()};
      return std::nullopt;
    }
    if (type == Value("uminus")) {
      std::optional<Span> s = span(n.at("value"));
      return s ? (s->empty() ? s : negate(*s)) : std::nullopt;
    }
    if (type == Value("binop")) {
      const Value op = n.get("op");
      if (op != Value("+") && op != Value("-") && op != Value("*")) return std::nullopt;
      std::optional<Span> l = span(n.at("left"));
      std::optional<Span> r = span(n.at("right"));
      if (!l || !r) return std::nullopt;
      if (l->empty()) return l;
      if (r->empty()) return r;
      if (op == Value("+")) return add(*l, *r);
      if (op == Value("-")) {
        std::optional<Span> minus = negate(*r);
        return minus ? add(*l, *minus) : std::nullopt;
      }
      return multiply(*l, *r);
    }
    if (type == Value("indexed_name")) {
      const Array* arr = model_.array(n.at("name"));
      if (arr && arr->kind == Array::Kind::Parameter) return model_.value_span(n.at("name"));
    }
    return std::nullopt;
  }

  // The values of the loop variable `name`: its range, narrowed by every filter and condition of
  // the frames from its own on.
  std::optional<Span> variable_span(const Value& name) {
    const std::optional<std::size_t> at = frame_of(name);
    if (!at) return std::nullopt;
    const Value& range = scope_[*at].iterator->at("range");
    const Value type = range.get("type");
    std::optional<Span> s;
    if (type == Value("range_specifier")) {
      std::optional<Span> lo = span(range.at("start"));
      std::optional<Span> hi = span(range.at("end"));
      if (!lo || !hi) return std::nullopt;
      if (lo->empty() || hi->empty()) return Span{};
      s = Span{lo->lo, hi->hi};
    } else if (type == Value("named_range") || type == Value("named_set")) {
      s = model_.range(range.get("name"));
      if (!s) {
        const reach::ElementSet* set = model_.set(range.get("name"));
        if (set) s = set->int_span;
      }
    }
    if (!s || s->empty()) return s;
    const std::string& text = name.as_str();
    if (narrowing_.count(text)) return s;  // a condition between two loop variables
    narrowing_.insert(text);
    for (std::size_t k = *at; k < scope_.size(); ++k) {
      const Frame& f = scope_[k];
      if (f.filter) narrow(*s, name, *f.filter, true);
      if (f.condition) narrow(*s, name, *f.condition, f.holds);
    }
    narrowing_.erase(text);
    return s;
  }

  // Narrows `s`, the values of loop variable `name`, by the condition `cond` (where it holds, or
  // where it does not).
  void narrow(Span& s, const Value& name, const Value& cond, bool holds) {
    const Value& c = unwrapped(cond);
    if (!c.is_dict()) return;
    const Value type = c.get("type");
    if (type == Value("not")) return narrow(s, name, c.at("value"), !holds);
    if ((type == Value("and") && holds) || (type == Value("or") && !holds)) {
      narrow(s, name, c.at("left"), holds);
      narrow(s, name, c.at("right"), holds);
      return;
    }
    if (type != Value("binop") && type != Value("constraint")) return;
    const Value op_value = c.get("op");
    if (!op_value.is_str()) return;
    std::string op = op_value.as_str();
    const Value* left = variable_name(unwrapped(c.at("left")));
    const Value* right = variable_name(unwrapped(c.at("right")));
    const Value* other = nullptr;
    if (left && *left == name) {
      other = &c.at("right");
    } else if (right && *right == name) {
      other = &c.at("left");
      op = flipped(op);
    } else {
      return;
    }
    if (!holds) op = negated(op);
    std::optional<Span> k = span(*other);
    if (!k || k->empty()) return;
    if (op == "<" && k->hi != std::numeric_limits<std::int64_t>::min())
      s.hi = std::min(s.hi, k->hi - 1);
    if (op == "<=") s.hi = std::min(s.hi, k->hi);
    if (op == ">" && k->lo != std::numeric_limits<std::int64_t>::max())
      s.lo = std::max(s.lo, k->lo + 1);
    if (op == ">=") s.lo = std::max(s.lo, k->lo);
    if (op == "==") {
      s.lo = std::max(s.lo, k->lo);
      s.hi = std::min(s.hi, k->hi);
    }
    if (op == "!=" && k->lo == k->hi) {
      if (s.lo == k->lo) ++s.lo;
      if (s.hi == k->lo) --s.hi;
    }
  }

  // Whether an index is an element of the set dimension `d` at every point reached: a loop
  // variable over that set (or over a set within it), a field of a loop variable over a set of
  // tuples whose values are all in it, or a constant in it.
  bool in_set(const Value& node, const Dim& d) {
    const Value& n = unwrapped(node);
    if (!n.is_dict()) return false;
    const Value type = n.get("type");
    if (const Value* name = variable_name(n)) {
      std::optional<std::size_t> at = frame_of(*name);
      if (!at) return constant_in(n, d);
      const Value& range = scope_[*at].iterator->at("range");
      const Value range_type = range.get("type");
      if (range_type != Value("named_set") && range_type != Value("named_range")) return false;
      const Value set_name = range.get("name");
      if (set_name == d.set_name) return true;
      const reach::ElementSet* from = model_.set(set_name);
      return from && within(set_name, *from, Value(), d);
    }
    if (type == Value("field_access") || type == Value("field_access_index")) {
      const Value& base = n.at("base");
      const Value* name = variable_name(base);
      std::optional<std::size_t> at = name ? frame_of(*name) : std::nullopt;
      if (!at) return false;
      const Value& range = scope_[*at].iterator->at("range");
      if (range.get("type") != Value("named_set")) return false;
      const Value set_name = range.get("name");
      const reach::ElementSet* from = model_.set(set_name);
      const int field = model_.field_position(base.get("sem_type"), n.at("field"));
      return from && field >= 0 && within(set_name, *from, Value(field), d);
    }
    if (type == Value("string_literal") || type == Value("number_literal_index") ||
        type == Value("number") || type == Value("tuple_literal"))
      return constant_in(n, d);
    return false;
  }

  bool constant_in(const Value& node, const Dim& d) {
    try {
      return d.set->contains(eval_.eval_index(node));
    } catch (const CannotTell&) {
      return false;
    } catch (const PyError&) {
      return false;
    }
  }

  // Whether every element of the set `from` (or its field `field`, an int, when given) is an
  // element of the dimension's set.
  bool within(const Value& from_name, const reach::ElementSet& from, const Value& field,
              const Dim& d) {
    const Value key = Value::tuple({from_name, field, d.set_name});
    auto found = within_.find(key);
    if (found != within_.end()) return found->second;
    bool all = true;
    for (const Value& e : from.items) {
      Value v = e;
      if (!field.is_none()) {
        const std::size_t at = static_cast<std::size_t>(field.as_int());
        if (!e.is_tuple() || at >= e.size()) {
          all = false;
          break;
        }
        v = e[at];
      }
      if (!d.set->contains(v)) {
        all = false;
        break;
      }
    }
    within_.emplace(key, all);
    return all;
  }

  // ---- The run ----

  void run_statement(const Value& node) {
    lowering_node(node, [&] {
      if (reach::type_is(node, "forall_constraint")) {
        if (!to_run_.count(key_of(node))) return;
        try {
          run_forall(node, 0);
        } catch (const CannotTell&) {
          // A domain the check cannot work out: the block is left as the script reads it.
        }
        return;
      }
      run_checks(node);
    });
  }

  void run_forall(const Value& node, std::size_t k) {
    const Value& iterators = node.at("iterators");
    if (k == iterators.size()) {
      static const Value kFilter("index_constraint");
      static const Value kConstraint("constraint");
      static const Value kConstraints("constraints");
      const Dict& d = node.as_dict();
      const Value* filter = d.find(kFilter);
      if (filter && !filter->is_none() && !eval_.eval(*filter).truthy()) return;
      if (const Value* body = d.find(kConstraint)) run_statement(*body);
      if (const Value* body = d.find(kConstraints))
        for (const Value& child : body->items()) run_statement(child);
      return;
    }
    const Value& it = iterators[k];
    const std::string& name = it.at("iterator").as_str();
    const Value& range = it.at("range");
    eval_.each_value(range, [&](const Value& v) {
      eval_.bind(name, v);
      try {
        run_forall(node, k + 1);
      } catch (...) {
        eval_.unbind();
        throw;
      }
      eval_.unbind();
      return true;
    });
  }

  void run_checks(const Value& node) {
    auto found = checks_.find(key_of(node));
    if (found == checks_.end()) return;
    for (const Check& c : found->second) {
      auto verify = [&] {
        if (c.kind == Check::Kind::Access) {
          eval_.check_access(*c.node, *c.array);
        } else if (c.kind == Check::Kind::Divisor) {
          eval_.check_divisor(*c.node);
        } else if (c.kind == Check::Kind::Coefficient) {
          const Value v = eval_.eval(*c.node);
          if (!v.is_number()) throw CannotTell{};
          const double coefficient = c.reciprocal ? 1.0 / v.as_float() : v.as_float();
          if (std::isfinite(coefficient)) return;
          // Named, as the default back end names it, at the constraint of the model's list.
          SemanticError e(refusal_text::coefficient_out_of_range(
              describe_(), column_name(*c.variables), coefficient));
          if (std::optional<SourcePos> pos = source_pos_of(*top_)) e.mark_source_pos(*pos);
          throw e;
        } else {
          for (const Value* f : c.factors) {
            const Value v = eval_.eval(*f);
            if (!v.is_number()) throw CannotTell{};
            if (v.as_float() == 0) return;
          }
          throw SemanticError(refusal_text::strict_comparison(c.node->at("op").as_str()));
        }
      };
      try {
        eval_.each_point(c.inner, 0, c.exists_from, verify);
      } catch (const CannotTell&) {
        // A value the check cannot work out: this read is left as the script reads it.
      }
    }
  }

  reach::Model model_;
  reach::Evaluator eval_;
  std::vector<Frame> scope_;
  // Frames of the foralls around the statement being walked (the rest of scope_ is inside it).
  std::size_t statement_frames_ = 0;
  const Dict* current_ = nullptr;
  std::vector<const Dict*> foralls_;
  std::unordered_map<const Dict*, std::vector<Check>> checks_;
  std::unordered_set<const Dict*> to_run_;
  std::set<std::string> narrowing_;
  // Names the statement being checked, for the messages ("constraint 2 (forall(i in 1..3))").
  std::function<std::string()> describe_;
  const Value* top_ = nullptr;
  std::unordered_map<Value, bool, PyHash, PyEq> within_;
};

ReachCheck::ReachCheck(const Value& ast, Value data)
    : walk_(std::make_unique<Walk>(ast, std::move(data))) {}

ReachCheck::~ReachCheck() = default;

void ReachCheck::constraint(const Value& node, std::function<std::string()> describe) {
  try {
    walk_->constraint(node, std::move(describe));
  } catch (const CannotTell&) {
    // A statement whose loops the check cannot read is left as the script reads it.
  }
}

reach::Model& ReachCheck::model() { return walk_->model(); }

void ReachCheck::objective(const Value& node) {
  try {
    walk_->objective(node);
  } catch (const CannotTell&) {
  }
}

}  // namespace zelmar::grb_emitter
