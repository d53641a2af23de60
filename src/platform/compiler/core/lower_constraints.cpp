// The objective and the constraints: statements to constraint nodes, chained comparisons to two
// constraints, implications with their sides as constraint nodes, labels to `label` or (inside
// forall blocks) `label_template`, and variable bounds (dvar ... in lo..hi) to constraints.
#include <functional>

#include "platform/compiler/core/ground_eval.hpp"
#include "platform/compiler/core/mod_errors.hpp"
#include "platform/compiler/core/model_analyzer.hpp"

namespace zelmar::platform::mod {

namespace {

// == and != belong to neither direction, so a chain containing one of them fails the direction
// test in lower_constraint.
bool upward(Op op) { return op == Op::Le || op == Op::Lt; }
bool downward(Op op) { return op == Op::Ge || op == Op::Gt; }

}  // namespace

// The first objective fills objective_, and finding it filled already is how a second one is
// noticed. An operand of unknown type is let through here.
void ModelAnalyzer::lower_objective(const Objective& o) {
  if (!objective_.is_none()) fail(o.pos, "a model has one objective; this is the second");
  Lowered e = lower(o.expr);
  if (!e.type.is_numeric() && e.type.base != Type::Base::Unknown)
    fail(syn_.at(o.expr).start, "the objective must be a number");
  // A true/false node passes this test just when it is a plain name or an indexed name; a
  // condition such as `x <= 3` is refused.
  if (e.type.is_bool() && e.node.get("type") != Value("name") &&
      e.node.get("type") != Value("indexed_name"))
    fail(syn_.at(o.expr).start, "the objective must be a number, not a true/false condition");
  objective_ = node(o.maximize ? "maximize" : "minimize");
  objective_.set("expression", e.node);
  // Where the objective stands, for the back ends' messages about it.
  set_place(objective_, o.pos);
}

void ModelAnalyzer::set_place(Value& n, Pos pos) {
  n.set("lineno", pos.line);
  n.set("column", pos.column);
}

// Sets sem_type only on request. The two halves of a chain are rows of the model rather than
// conditions inside an expression, so they are built without it.
Value ModelAnalyzer::comparison_node(const char* type, Op op, const Lowered& l, const Lowered& r,
                                     bool mark_boolean) {
  Value n = node(type);
  n.set("op", op_text(op));
  n.set("left", l.node);
  n.set("right", r.node);
  if (mark_boolean) n.set("sem_type", "boolean");
  return n;
}

// Reads scope_ as it stands at the moment of the call, so it has to run while the loop variables
// of the enclosing forall blocks are still there. A label `cap` inside loops over i and j gives
// the name "cap" with the iterators "i" and "j", outermost first; outside any loop it is stored as
// plain text.
void ModelAnalyzer::attach_label(Value& n, const std::string& label) {
  if (label.empty()) return;
  if (scope_.empty()) {
    n.set("label", label);
    return;
  }
  // Inside forall blocks each instance is named after the label and the loop values.
  std::vector<Value> iters;
  for (const LoopVar& v : scope_) iters.push_back(Value(v.name));
  Value t = Value::dict();
  t.set("name", label);
  t.set("iterators", Value::list(std::move(iters)));
  n.set("label_template", t);
}

void ModelAnalyzer::lower_block(const std::vector<Stmt>& stmts, std::vector<Value>& out,
                                const std::string& label) {
  for (const Stmt& s : stmts) lower_stmt(s, out, label);
}

// Appends to `out` the nodes for one statement: one or two for a constraint, at most one for a
// forall, whose body is lowered recursively. A statement's own label wins over the one inherited
// from the enclosing block.
void ModelAnalyzer::lower_stmt(const Stmt& s, std::vector<Value>& out,
                               const std::string& inherited) {
  const std::string& label = s.label.empty() ? inherited : s.label;
  current_ = s.pos;
  if (s.kind == Stmt::Kind::Constraint) return lower_constraint(s, out, label);

  // Remembers the depth of scope_ so that the variables of this forall can be cut off again after
  // its body.
  std::size_t outer = scope_.size();
  Value iters = lower_iterators(s.iters);
  Value filter;
  if (s.filter != NO_EXPR) {
    // Lowered after the iterators because the filter may use the loop variables, as in `forall(i
    // in I, j in I : i != j)`.
    Lowered f = lower(s.filter);
    if (!f.type.is_bool())
      fail(syn_.at(s.filter).start, "the filter after ':' must be true or false");
    if (f.reads_vars)
      fail(syn_.at(s.filter).start, "the filter after ':' cannot depend on decision variables");
    filter = f.node;
  }
  // A label on the forall names the constraints inside it.
  std::vector<Value> body;
  // The body comes before the cut of scope_, since both its expressions and its labels need the
  // loop variables.
  lower_block(s.body, body, label);
  scope_.resize(outer);
  if (body.empty()) return;  // a block without constraints adds nothing
  Value n = node("forall_constraint");
  n.set("iterators", iters);
  if (!filter.is_none()) n.set("index_constraint", filter);
  // A single node goes under "constraint", several go as a list under "constraints". The count is
  // of lowered nodes, not of statements, so a body holding just `0 <= x[i] <= 5` already takes the
  // list form.
  if (body.size() == 1)
    n.set("constraint", body[0]);
  else
    n.set("constraints", Value::list(std::move(body)));
  set_place(n, s.pos);
  out.push_back(n);
}

// Sorts the statement into four forms: a chain gives two constraints, a comparison gives one, '=>'
// gives an implication, and any other true/false condition is compared with true. Label and place
// are added at the end, except for a chain, which returns early and does so itself.
void ModelAnalyzer::lower_constraint(const Stmt& s, std::vector<Value>& out,
                                     const std::string& label) {
  // Brackets around a whole comparison or chain (`(x <= 2);`) change nothing: the row is the
  // comparison inside. Any other bracketed condition stays as written.
  ExprId top = s.expr;
  while (syn_.at(top).kind == ExprKind::Paren) top = syn_.at(top).args[0];
  const Expr& inner = syn_.at(top);
  const bool bare_comparison =
      inner.kind == ExprKind::Chain || (inner.kind == ExprKind::Binary && is_comparison(inner.op));
  // An implication in brackets keeps its bracket node, so it misses the '=>' branch below and is
  // handled as a condition that must equal true.
  const ExprId expr = bare_comparison ? top : s.expr;
  const Expr& x = syn_.at(expr);
  auto numeric = [&](const Lowered& l, ExprId e) {
    if (!l.type.is_numeric() && l.type.base != Type::Base::Unknown)
      fail(syn_.at(e).start, "a chained comparison compares numbers");
  };
  if (x.kind == ExprKind::Chain) {
    // Both operators must point the same way. `2 <= x < 5` passes, `2 <= x >= 1` does not.
    if (!((upward(x.op) && upward(x.op2)) || (downward(x.op) && downward(x.op2))))
      fail(x.pos, "a chain of comparisons runs one way: lo <= e <= hi or hi >= e >= lo");
    Lowered a = lower(x.args[0]);
    // The middle expression is lowered once for each constraint it appears in: `2 <= x <= 5`
    // becomes `2 <= x` and `x <= 5`. Its type is the same both times, so one of the two is enough
    // for the number check.
    Lowered b1 = lower(x.args[1]);
    Lowered b2 = lower(x.args[1]);
    Lowered c = lower(x.args[2]);
    numeric(a, x.args[0]);
    numeric(b1, x.args[1]);
    numeric(c, x.args[2]);
    Value first = comparison_node("constraint", x.op, a, b1, false);
    Value second = comparison_node("constraint", x.op2, b2, c, false);
    attach_label(first, label);
    attach_label(second, label);
    set_place(first, s.pos);
    set_place(second, s.pos);
    out.push_back(first);
    out.push_back(second);
    return;
  }
  Value n;
  if (x.kind == ExprKind::Binary && is_comparison(x.op)) {
    // Lowering the whole comparison runs its operand checks; the two sides are then taken out and
    // put in a constraint node, which leaves behind whatever else the expression node carried.
    Lowered cmp = lower(expr);  // checks the operands
    n = node("constraint");
    n.set("op", op_text(x.op));
    n.set("left", cmp.node.at("left"));
    n.set("right", cmp.node.at("right"));
  } else if (x.kind == ExprKind::Binary && x.op == Op::Implies) {
    n = node("implication_constraint");
    n.set("antecedent", implication_side(x.args[0]));
    n.set("consequent", implication_side(x.args[1]));
  } else {
    // Uses the expression as written, with its brackets, rather than the unwrapped one.
    Lowered e = lower(s.expr);
    if (!e.type.is_bool())
      fail(s.pos,
           "a constraint is a comparison (==, !=, <=, >=, <, >), an implication (=>) or a "
           "true/false condition");
    // A condition standing alone must hold: condition == true.
    n = node("constraint");
    n.set("op", "==");
    n.set("left", e.node);
    Value t = node("boolean_literal");
    t.set("value", true);
    t.set("sem_type", "boolean");
    n.set("right", t);
  }
  attach_label(n, label);
  set_place(n, s.pos);
  out.push_back(n);
}

// One side of an implication as a constraint node: a comparison as it stands, a boolean variable b
// as b == 1 (and !b as b == 0), any other condition c as c == true.
Value ModelAnalyzer::implication_side(ExprId id) {
  const Expr& x = syn_.at(id);
  if (x.kind == ExprKind::Chain) fail(x.pos, "a side of '=>' cannot be a chain of comparisons");
  if (x.kind == ExprKind::Binary && is_comparison(x.op)) {
    Lowered cmp = lower(id);
    Value n = node("constraint");
    n.set("op", op_text(x.op));
    n.set("left", cmp.node.at("left"));
    n.set("right", cmp.node.at("right"));
    n.set("sem_type", "boolean");
    return n;
  }
  // True for a name or subscript that refers to a boolean decision variable. A loop variable of
  // the same name hides the symbol, so scope_ is searched first.
  auto boolean_var = [&](ExprId e) {
    const Expr& v = syn_.at(e);
    if (v.kind != ExprKind::Name && v.kind != ExprKind::Subscript) return false;
    for (const LoopVar& lv : scope_)
      if (lv.name == v.text) return false;
    const Symbol* s = syms_.find(v.text);
    return s && s->kind == SymKind::Dvar && s->type.is_bool();
  };
  // Chooses the short form for a variable: b gives value 1 and !b gives value 0. `!(b)` is not
  // matched, because the operand is then a bracket node, and takes the general route below.
  ExprId var = NO_EXPR;
  int value = 1;
  if (boolean_var(id))
    var = id;
  else if (x.kind == ExprKind::Unary && x.op == Op::Not && boolean_var(x.args[0])) {
    var = x.args[0];
    value = 0;
  }
  Value n = node("constraint");
  n.set("op", "==");
  n.set("sem_type", "boolean");
  if (var != NO_EXPR) {
    // Lowers the variable itself, not the whole side; the negation is already expressed by the 0
    // on the right.
    n.set("left", lower(var).node);
    Value one = node("number");
    one.set("value", value);
    n.set("right", one);
    return n;
  }
  Lowered e = lower(id);
  if (!e.type.is_bool())
    fail(x.pos,
         "each side of '=>' (implies) is a comparison or a true/false condition; 'at least' is "
         "written '>='");
  n.set("left", e.node);
  Value t = node("boolean_literal");
  t.set("value", true);
  t.set("sem_type", "boolean");
  n.set("right", t);
  return n;
}

// States `dvar x[i in 1..3] in 0..cap[i]` as one forall over i holding x[i] >= 0 and x[i] <=
// cap[i]. An unindexed variable gets the two constraints directly. The results go to
// bound_constraints_, apart from the constraints written in the model.
void ModelAnalyzer::add_bound_constraints(const Decl& d, const Symbol& sym,
                                          const std::vector<DimInfo>& dims) {
  if (reads_variables(d.lo) || reads_variables(d.hi))
    fail(d.bounds_pos, "the bounds of a variable are data, not decision variables");
  std::size_t outer = scope_.size();
  std::unordered_set<std::string> avoid;
  // The declared index names are collected before any name is made up, so a generated name for the
  // first dimension cannot clash with a declared one further on. Generated names are added as
  // well, which keeps two unnamed dimensions apart.
  for (const DimInfo& dim : dims) avoid.insert(dim.index_name);
  std::vector<Value> iters;
  std::vector<std::string> names;
  for (const DimInfo& dim : dims) {
    std::string name = dim.index_name.empty() ? fresh_name("_i", avoid) : dim.index_name;
    avoid.insert(name);
    names.push_back(name);
    Value range;
    // A set or named range is referred to by name; just an unnamed range is written out with its
    // two numbers.
    if (dim.kind == DimInfo::Kind::Set) {
      range = node("named_set");
      range.set("name", dim.label);
    } else if (!dim.range_name.empty()) {
      range = node("named_range");
      range.set("name", dim.range_name);
    } else {
      range = node("range_specifier");
      Value lo = node("number"), hi = node("number");
      lo.set("value", dim.lo);
      hi.set("value", dim.hi);
      range.set("start", lo);
      range.set("end", hi);
    }
    Value it = Value::dict();
    it.set("iterator", name);
    it.set("range", range);
    iters.push_back(it);
    // The bounds may mention the index, as in `0..cap[i]`, so it must be in scope_ before they are
    // examined or lowered.
    scope_.push_back(LoopVar{name, dim.element_type()});
  }
  // `cap[i] mod 3` is data once i is known, but a fold stands in the tree as its value: such
  // bounds are evaluated at each element and stated as that element's bounds.
  if (folds_over_scope(d.lo) || folds_over_scope(d.hi)) {
    // scope_ is restored before handing over, because the element-by-element route binds its
    // values in an Env instead. The iterators built so far are dropped and just the names are
    // passed on.
    scope_.resize(outer);
    add_element_bounds(d, sym, dims, names);
    return;
  }
  // Builds a new reference on each call, one for each of the two constraints.
  auto var_ref = [&]() {
    Value ref;
    if (dims.empty()) {
      ref = node("name");
      ref.set("value", sym.name);
    } else {
      ref = node("indexed_name");
      ref.set("name", sym.name);
      std::vector<Value> idx;
      for (const std::string& n : names) {
        Value i = node("name_reference_index");
        i.set("name", n);
        idx.push_back(i);
      }
      ref.set("dimensions", Value::list(std::move(idx)));
    }
    if (sym.type.is_bool()) ref.set("sem_type", "boolean");
    return ref;
  };
  Lowered lo = lower(d.lo);
  Lowered hi = lower(d.hi);
  for (const Lowered* b : {&lo, &hi})
    if (!b->type.is_numeric() && b->type.base != Type::Base::Unknown)
      fail(d.bounds_pos, "the bounds of a variable are numbers");
  // Both bounds have been lowered by now, so the index names can go; the references are built from
  // `names` and do not need scope_.
  scope_.resize(outer);
  Value ge = node("constraint");
  ge.set("op", ">=");
  ge.set("left", var_ref());
  ge.set("right", lo.node);
  Value le = node("constraint");
  le.set("op", "<=");
  le.set("left", var_ref());
  le.set("right", hi.node);
  set_place(ge, d.bounds_pos);
  set_place(le, d.bounds_pos);
  if (dims.empty()) {
    bound_constraints_.as_list().items.push_back(ge);
    bound_constraints_.as_list().items.push_back(le);
    return;
  }
  Value f = node("forall_constraint");
  f.set("iterators", Value::list(std::move(iters)));
  f.set("constraints", Value::list({ge, le}));
  set_place(f, d.bounds_pos);
  bound_constraints_.as_list().items.push_back(f);
}

// Tells whether the expression contains a div, a mod or a min/max aggregate that still depends on
// an outer index. `cap[i] mod 3` does, `7 mod 3` does not. A sum is not a fold itself, but its
// range bounds, filter and body are searched for one.
bool ModelAnalyzer::folds_over_scope(ExprId id) const {
  const Expr& x = syn_.at(id);
  const bool fold = (x.kind == ExprKind::Binary && (x.op == Op::IntDiv || x.op == Op::Mod)) ||
                    (x.kind == ExprKind::Aggregate && x.text != "sum");
  if (fold) {
    // The list of bound names starts empty, so an index of the declaration does not count as
    // known. The answer for the outermost fold settles the matter and its operands are not
    // searched further.
    std::vector<std::string> bound;
    return !is_ground(id, bound);
  }
  for (const Iterator& it : x.iters)
    if ((it.domain.lo != NO_EXPR && folds_over_scope(it.domain.lo)) ||
        (it.domain.hi != NO_EXPR && folds_over_scope(it.domain.hi)))
      return true;
  if (x.filter != NO_EXPR && folds_over_scope(x.filter)) return true;
  for (ExprId a : x.args)
    if (folds_over_scope(a)) return true;
  return false;
}

// Writes two constraints per element with the bounds already computed. For x[i in 1..2] in
// 0..cap[i] mod 3 with cap = [4, 5], the rows are x[1] >= 0, x[1] <= 1, x[2] >= 0 and x[2] <= 2.
// Each evaluation counts toward the evaluator's step limit, so large dimensions use it up faster.
void ModelAnalyzer::add_element_bounds(const Decl& d, const Symbol& sym,
                                       const std::vector<DimInfo>& dims,
                                       const std::vector<std::string>& names) {
  // `env` and `at` grow and shrink together: env lets the bounds read the current index values by
  // name, while `at` supplies the same values as indices of the variable.
  GroundEvaluator::Env env;
  std::vector<Value> at;
  auto bound = [&](const char* op, ExprId e) {
    Value v = eval_.eval(e, env);
    if (v.is_bool() || !v.is_number()) fail(d.bounds_pos, "the bounds of a variable are numbers");
    Value ref = node("indexed_name");
    ref.set("name", sym.name);
    std::vector<Value> idx;
    for (const Value& a : at) {
      idx.push_back(index_node(literal_node(a)));
      // literal_node does not touch nodes_, so its nodes are counted here: 1 for a plain index, 3
      // for a tuple index such as <1, "a">.
      nodes_ += 1 + (a.is_tuple() ? a.size() : 0);
    }
    ref.set("dimensions", Value::list(std::move(idx)));
    if (sym.type.is_bool()) ref.set("sem_type", "boolean");
    Value c = node("constraint");
    c.set("op", op);
    c.set("left", ref);
    Value n = node("number");
    n.set("value", v);
    c.set("right", n);
    set_place(c, d.bounds_pos);
    bound_constraints_.as_list().items.push_back(c);
  };
  // Every element in the order a loop over the dimensions visits them, the first outermost.
  std::function<void(std::size_t)> each = [&](std::size_t k) {
    if (k == dims.size()) {
      bound(">=", d.lo);
      bound("<=", d.hi);
      return;
    }
    const DimInfo& dim = dims[k];
    auto one = [&](const Value& v) {
      at.push_back(v);
      // The binding holds a view of the name, not a copy, so `names` must outlive env; it belongs
      // to the caller and does.
      env.push_back(GroundEvaluator::Binding{names[k], v, dim.element_type()});
      each(k + 1);
      // Both pops are needed before the next element, or the following bounds would be evaluated
      // and written with leftover indices.
      env.pop_back();
      at.pop_back();
    };
    dim.for_each_element(one);
  };
  each(0);
}

}  // namespace zelmar::platform::mod
