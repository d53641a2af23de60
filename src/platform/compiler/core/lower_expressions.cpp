// Expressions of the model (objective, constraints, dexpr bodies, variable bounds) to model AST
// nodes: names resolved and typed, dexpr uses replaced by their expressions, and the operators
// that only data can take (div, mod, min/max over iterators) evaluated where their operands are
// known before solving.
#include <algorithm>
#include <cstdint>

#include "platform/compiler/core/mod_errors.hpp"
#include "platform/compiler/core/model_analyzer.hpp"

namespace zelmar::platform::mod {

namespace {

// Unknown on either side is accepted, so a type that could not be determined does not raise a
// second complaint here. Tuples are matched by base alone: two different tuple types pass this
// test.
bool comparable(const Type& a, const Type& b) {
  using B = Type::Base;
  if (a.base == B::Unknown || b.base == B::Unknown) return true;
  if (a.is_numeric() && b.is_numeric()) return true;
  if (a.base == B::String && b.base == B::String) return true;
  return a.base == B::Tuple && b.base == B::Tuple;
}

bool numeric_or_unknown(const Type& t) { return t.is_numeric() || t.base == Type::Base::Unknown; }

// Bool counts as an integer here, so adding two conditions is typed Int. '/' is typed Float even
// for two integers, as in 7 / 2, and an Unknown operand also gives Float.
Type arithmetic_type(Op op, const Type& a, const Type& b) {
  bool ints = (a.base == Type::Base::Int || a.base == Type::Base::Bool) &&
              (b.base == Type::Base::Int || b.base == Type::Base::Bool);
  return Type::of(op != Op::Div && ints ? Type::Base::Int : Type::Base::Float);
}

std::string what_is(const Type& t) {
  switch (t.base) {
    case Type::Base::String:
      return "a text";
    case Type::Base::Bool:
      return "a true/false condition";
    case Type::Base::Tuple:
      return "a tuple";
    default:
      return "a number";
  }
}

}  // namespace

// Wraps a finished node with its type and the facts gathered from its children: the depth is one
// more than the deepest child, and reads_vars is set if it is set in one of them. With an empty
// list the node is a leaf of depth 1, and the caller must merge whatever its children contribute.
ModelAnalyzer::Lowered ModelAnalyzer::finish(Value n, Type t,
                                             std::initializer_list<const Lowered*> kids) {
  Lowered out;
  int depth = 0;
  for (const Lowered* k : kids) {
    depth = std::max(depth, k->depth);
    out.reads_vars = out.reads_vars || k->reads_vars;
  }
  out.depth = depth + 1;
  if (t.is_bool()) n.set("sem_type", "boolean");
  out.node = std::move(n);
  out.type = t;
  return out;
}

// Converts a lowered expression to the form used inside an index list. A name, number or field
// access gets its own index node holding just the fields copied here, so a sem_type tag on the
// original is dropped; other nodes, such as i+1, go in unchanged.
Value ModelAnalyzer::index_node(const Value& e) {
  const std::string& t = e.at("type").as_str();
  if (t == "name") {
    Value n = node("name_reference_index");
    n.set("name", e.at("value"));
    return n;
  }
  if (t == "number") {
    Value n = node("number_literal_index");
    n.set("value", e.at("value"));
    return n;
  }
  if (t == "field_access") {
    Value n = node("field_access_index");
    n.set("base", e.at("base"));
    n.set("field", e.at("field"));
    return n;
  }
  return e;
}

// The other lower_* methods recurse through this wrapper and not through lower_node, so the depth
// limit is tested at each level of the tree on the way back up.
ModelAnalyzer::Lowered ModelAnalyzer::lower(ExprId id) {
  Lowered out = lower_node(id);
  // The parser bounds the model's own trees; lowering adds at most a level per bracket (an index
  // list), so only dexprs expanded in place can grow a tree past this. Every pass that walks it
  // afterwards recurses, so such a tree is refused here.
  if (out.depth > limits_.max_depth + limits_.max_nesting)
    fail(syn_.at(id).pos,
         "with its dexprs expanded in place, this expression is nested too deeply (more than " +
             std::to_string(limits_.max_depth) + " levels); split it, for example with sum(...)");
  return out;
}

// Picks the lowering by kind of expression. Literals become leaves on the spot, while larger forms
// lower their arguments first and then build a node over them.
ModelAnalyzer::Lowered ModelAnalyzer::lower_node(ExprId id) {
  const Expr& x = syn_.at(id);
  switch (x.kind) {
    case ExprKind::Number: {
      Value n = node("number");
      n.set("value", x.literal);
      return finish(n, Type::of(x.literal.is_int() ? Type::Base::Int : Type::Base::Float), {});
    }
    case ExprKind::String: {
      Value n = node("string_literal");
      n.set("value", x.text);
      return finish(n, Type::of(Type::Base::String), {});
    }
    case ExprKind::Bool: {
      Value n = node("boolean_literal");
      n.set("value", x.literal);
      return finish(n, Type::of(Type::Base::Bool), {});
    }
    case ExprKind::Name:
      return lower_name(x);
    case ExprKind::Subscript:
      return lower_subscript(x);
    case ExprKind::Field:
      return lower_field(x);
    case ExprKind::Unary:
      return lower_unary(x);
    case ExprKind::Binary:
      // 'div' and 'mod' leave no operator in the model: they are evaluated now and replaced by the
      // result, so 10 div 2 becomes the literal 5. '/' goes to lower_binary and stays an operator.
      if (x.op == Op::IntDiv || x.op == Op::Mod) return fold(x, id, quoted(op_text(x.op)));
      return lower_binary(x);
    case ExprKind::Chain:
      fail(x.pos, "a chained comparison (lo <= e <= hi) stands only as a constraint by itself");
    // Brackets are kept as a node of their own and add a level: ((x)) has depth 3 when x is a
    // plain name. The type passes through unchanged.
    case ExprKind::Paren: {
      Lowered in = lower(x.args[0]);
      Value n = node("parenthesized_expression");
      n.set("expression", in.node);
      return finish(n, in.type, {&in});
    }
    case ExprKind::Conditional: {
      Lowered c = lower(x.args[0]);
      if (!c.type.is_bool())
        fail(syn_.at(x.args[0]).start,
             "the condition before '?' must be true or false, not " + what_is(c.type));
      Lowered t = lower(x.args[1]);
      Lowered e = lower(x.args[2]);
      Value n = node("conditional");
      n.set("condition", c.node);
      n.set("then", t.node);
      n.set("else", e.node);
      // Branches with the same base take the type of the 'then' branch, which keeps its tuple type
      // if it has one. Differing bases give Float, for example Int in one branch and Float in the
      // other.
      Type ty = t.type.is_bool() && e.type.is_bool() ? t.type
                : t.type.base == e.type.base         ? t.type
                                                     : Type::of(Type::Base::Float);
      return finish(n, ty, {&c, &t, &e});
    }
    case ExprKind::Call:
      return lower_call(x);
    case ExprKind::Aggregate:
      if (x.text == "sum") return lower_sum(x);
      return fold(x, id, quoted(x.text + "(...)"));
    case ExprKind::TupleLiteral: {
      std::vector<Lowered> parts;
      std::vector<Value> elems;
      for (ExprId a : x.args) {
        parts.push_back(lower(a));
        elems.push_back(parts.back().node);
      }
      Value n = node("tuple_literal");
      n.set("elements", Value::list(std::move(elems)));
      // finish takes an initializer_list, which cannot be filled from a vector of run-time length.
      // It is therefore given no children, and the loop below merges depth and reads_vars by hand.
      Lowered out = finish(n, Type::of(Type::Base::Tuple), {});
      for (const Lowered& p : parts) {
        out.depth = std::max(out.depth, p.depth + 1);
        out.reads_vars = out.reads_vars || p.reads_vars;
      }
      return out;
    }
    case ExprKind::SetLiteral:
    case ExprKind::Comprehension:
    case ExprKind::ArrayLiteral:
      fail(x.pos, "a set or array written out in full only gives the value of a declaration");
  }
  fail(x.pos, "unsupported expression");
}

ModelAnalyzer::Lowered ModelAnalyzer::lower_name(const Expr& x) {
  // The scope is searched from the back, so the loop variable entered last wins, and loop
  // variables are tried before the declared symbols.
  for (auto it = scope_.rbegin(); it != scope_.rend(); ++it) {
    if (it->name != x.text) continue;
    Value n = node("name");
    n.set("value", x.text);
    return finish(n, it->type, {});
  }
  const Symbol& s = resolve(x.text, x.pos);
  switch (s.kind) {
    case SymKind::Param:
    case SymKind::Dvar: {
      // The hint shows one comma fewer than there are dimensions: a name with three dimensions
      // gives x[,,...]. Subtracting 1 cannot wrap around, because dims is not empty here.
      if (!s.dims.empty())
        fail(x.pos, quoted(x.text) + " is indexed: write " + x.text + "[" +
                        std::string(s.dims.size() - 1, ',') + "...]");
      Value n = node("name");
      n.set("value", x.text);
      Lowered out = finish(n, s.type, {});
      out.reads_vars = s.kind == SymKind::Dvar;
      return out;
    }
    case SymKind::Dexpr:
      if (!s.dims.empty()) fail(x.pos, quoted(x.text) + " is indexed: write " + x.text + "[...]");
      // A dexpr leaves no reference to itself in the model; its whole body is copied in at each
      // use. Without dimensions there is nothing to substitute, hence the empty index list.
      return use_dexpr(s, {}, x.pos);
    case SymKind::Range:
    case SymKind::Set:
      fail(x.pos, "the " + std::string(s.kind == SymKind::Range ? "range " : "set ") +
                      quoted(x.text) + " stands only after 'in' (e.g. sum(i in " + x.text +
                      ")) or in a declaration's brackets");
    case SymKind::TupleType:
      fail(x.pos, quoted(x.text) + " is a tuple type, not a value");
    // Leaves the switch for the message after it, which is meant for results computed from the
    // solution.
    case SymKind::Result:
      break;
  }
  fail(x.pos, quoted(x.text) + " is computed from the solution, so the model cannot use it");
}

ModelAnalyzer::Lowered ModelAnalyzer::lower_subscript(const Expr& x) {
  // Checked before resolve, because a loop variable hides a declared symbol of the same name and
  // must not be mistaken for it.
  for (const LoopVar& v : scope_)
    if (v.name == x.text) fail(x.pos, "the loop variable " + quoted(x.text) + " cannot be indexed");
  const Symbol& s = resolve(x.text, x.pos);
  if (s.kind == SymKind::Result)
    fail(x.pos, quoted(x.text) + " is computed from the solution, so the model cannot use it");
  if (s.kind != SymKind::Param && s.kind != SymKind::Dvar && s.kind != SymKind::Dexpr)
    fail(x.pos, quoted(x.text) + " cannot be indexed");
  // use_dexpr pairs the k-th index with the k-th dimension without checking, so the counts must be
  // known to agree before it is called below.
  if (s.dims.size() != x.args.size()) {
    if (s.dims.empty()) fail(x.pos, quoted(x.text) + " is not indexed");
    fail(x.pos, quoted(x.text) + " has " + std::to_string(s.dims.size()) + " dimension" +
                    (s.dims.size() == 1 ? "" : "s") + " but " + std::to_string(x.args.size()) +
                    (x.args.size() == 1 ? " index is" : " indices are") + " given");
  }
  std::vector<Lowered> idx;
  // An index selects which element is meant, so it has to be known without solving. Loop variables
  // and data may appear in it.
  for (ExprId a : x.args) {
    idx.push_back(lower(a));
    if (idx.back().reads_vars)
      fail(syn_.at(a).start, "an index cannot depend on decision variables");
  }
  if (s.kind == SymKind::Dexpr) return use_dexpr(s, idx, x.pos);
  std::vector<Value> dims;
  Lowered out;
  int depth = 0;
  for (const Lowered& i : idx) {
    dims.push_back(index_node(i.node));
    depth = std::max(depth, i.depth);
  }
  Value n = node("indexed_name");
  n.set("name", x.text);
  n.set("dimensions", Value::list(std::move(dims)));
  out = finish(n, s.type, {});
  // Two levels are added over the deepest index, one for this node and one for its list of
  // dimensions: x[i] has depth 3, since i alone has depth 1. This overwrites the depth of 1 that
  // finish gave for an empty child list.
  out.depth = depth + 2;
  out.reads_vars = s.kind == SymKind::Dvar;
  return out;
}

ModelAnalyzer::Lowered ModelAnalyzer::lower_field(const Expr& x) {
  Lowered b = lower(x.args[0]);
  // Both halves are needed: the base says that the value is a tuple, and the pointer, which the
  // lines below dereference, says which declared type it has.
  if (b.type.base != Type::Base::Tuple || !b.type.tuple)
    fail(x.pos, "'." + x.text + "' needs a tuple of a declared tuple type, not " + what_is(b.type));
  int k = b.type.tuple->field_index(x.text);
  if (k < 0) {
    std::string fields;
    for (const FieldInfo& f : b.type.tuple->fields) fields += (fields.empty() ? "" : ", ") + f.name;
    fail(x.pos, quoted(x.text) + " is not a field of the tuple type " + quoted(b.type.tuple->name) +
                    " (its fields: " + fields + ")");
  }
  // The base is tagged with the name of its tuple type, and this is done before it is stored in
  // the field access node.
  b.node.set("sem_type", b.type.tuple->name);
  Value n = node("field_access");
  n.set("base", b.node);
  n.set("field", x.text);
  return finish(n, b.type.tuple->fields[static_cast<std::size_t>(k)].type, {&b});
}

ModelAnalyzer::Lowered ModelAnalyzer::lower_unary(const Expr& x) {
  Lowered v = lower(x.args[0]);
  if (x.op == Op::Not) {
    if (!v.type.is_bool()) fail(x.pos, "'!' needs a true/false condition, not " + what_is(v.type));
    Value n = node("not");
    n.set("value", v.node);
    return finish(n, v.type, {&v});
  }
  if (!numeric_or_unknown(v.type))
    fail(x.pos, "'" + std::string(op_text(x.op)) + "' needs a number, not " + what_is(v.type));
  // Unary plus leaves no trace: the operand is returned as it is, with its node, type and depth.
  if (x.op == Op::Plus) return v;
  // Negating a condition yields a number, so Bool turns into Int; other types are kept.
  Type t = v.type.is_bool() ? Type::of(Type::Base::Int) : v.type;
  Value lit0 = v.node.get("type") == Value("number") ? v.node.get("value") : Value();
  // INT64_MIN has no positive counterpart in 64 bits, so negating it would overflow. That one
  // integer stays under a uminus node.
  bool negatable = lit0.is_float() || (lit0.is_int() && lit0.as_int() != INT64_MIN);
  if (negatable && !v.node.has("sem_type")) {
    // A negative literal stays a number.
    Value lit = v.node.get("value");
    Value n = node("number");
    n.set("value", lit.is_int() ? Value(-lit.as_int()) : Value(-lit.as_float()));
    // The new literal replaces the operand instead of wrapping it, so -5 is a single node of depth
    // 1. In -(5) the operand is a parenthesized node, which is not a plain number, so it gets a
    // uminus node instead.
    return finish(n, t, {});
  }
  Value n = node("uminus");
  n.set("value", v.node);
  return finish(n, t, {&v});
}

// Both sides are lowered before the operator is looked at. After that there are three groups with
// their own type rules: logic needs Bool on both sides, comparisons need comparable types and
// yield Bool, and arithmetic needs numbers.
ModelAnalyzer::Lowered ModelAnalyzer::lower_binary(const Expr& x) {
  Lowered l = lower(x.args[0]);
  Lowered r = lower(x.args[1]);
  std::string op = op_text(x.op);
  if (x.op == Op::And || x.op == Op::Or || x.op == Op::Implies) {
    for (const Lowered* side : {&l, &r})
      if (!side->type.is_bool())
        fail(x.pos,
             "'" + op + "' needs true/false conditions on both sides, not " + what_is(side->type));
    Value n = node(x.op == Op::And ? "and" : x.op == Op::Or ? "or" : "implies");
    n.set("left", l.node);
    n.set("right", r.node);
    return finish(n, Type::of(Type::Base::Bool), {&l, &r});
  }
  if (is_comparison(x.op)) {
    if (!comparable(l.type, r.type))
      fail(x.pos, "cannot compare " + what_is(l.type) + " with " + what_is(r.type));
    // Tuples have equality but no order, so <, <=, > and >= are refused for them.
    if (l.type.base == Type::Base::Tuple && x.op != Op::Eq && x.op != Op::Ne)
      fail(x.pos, "tuples can only be compared with '==' or '!='");
  } else {
    for (const Lowered* side : {&l, &r})
      if (!numeric_or_unknown(side->type))
        fail(x.pos, "'" + op + "' needs numbers, not " + what_is(side->type));
  }
  Value n = node("binop");
  n.set("op", op);
  n.set("left", l.node);
  n.set("right", r.node);
  Type t = is_comparison(x.op) ? Type::of(Type::Base::Bool) : arithmetic_type(x.op, l.type, r.type);
  return finish(n, t, {&l, &r});
}

ModelAnalyzer::Lowered ModelAnalyzer::lower_call(const Expr& x) {
  const std::string& f = x.text;
  // Both spellings lead to the same node, minl or maxl. This path takes a list of values; min or
  // max over iterators arrives as an Aggregate and is folded.
  bool is_min = f == "minl" || f == "min";
  bool is_max = f == "maxl" || f == "max";
  if (!is_min && !is_max && f != "sqrt")
    fail(x.pos, "unknown function " + quoted(f) + " (known: minl, maxl, sqrt)");
  if (f == "sqrt" && x.args.size() != 1) fail(x.pos, "'sqrt' takes one value");
  if (x.args.empty()) fail(x.pos, quoted(f) + " needs at least one value");
  std::vector<Lowered> args;
  std::vector<Value> nodes;
  bool ints = true;
  Lowered out;
  for (ExprId a : x.args) {
    args.push_back(lower(a));
    if (!numeric_or_unknown(args.back().type))
      fail(syn_.at(a).start, quoted(f) + " takes numbers, not " + what_is(args.back().type));
    // The result is Int when each argument is Int. Unlike in arithmetic_type, a Bool argument
    // makes it Float.
    ints = ints && (args.back().type.base == Type::Base::Int);
    nodes.push_back(args.back().node);
  }
  Value n;
  if (f == "sqrt") {
    n = node("funcall");
    n.set("name", "sqrt");
    ints = false;
  } else {
    n = node(is_min ? "minl" : "maxl");
  }
  n.set("args", Value::list(std::move(nodes)));
  // As with tuple literals, the number of arguments is known only at run time, so their depth and
  // reads_vars are merged in the loop below.
  out = finish(n, Type::of(ints ? Type::Base::Int : Type::Base::Float), {});
  for (const Lowered& a : args) {
    out.depth = std::max(out.depth, a.depth + 1);
    out.reads_vars = out.reads_vars || a.reads_vars;
  }
  return out;
}

ModelAnalyzer::Lowered ModelAnalyzer::lower_sum(const Expr& x) {
  // lower_iterators leaves its loop variables in scope_ so that the filter and the body can use
  // them. The size noted here is what the scope is cut back to afterwards.
  std::size_t outer = scope_.size();
  Value iters = lower_iterators(x.iters);
  Value filter;
  Lowered f;
  if (x.filter != NO_EXPR) {
    f = lower(x.filter);
    if (!f.type.is_bool())
      fail(syn_.at(x.filter).start,
           "the filter after ':' must be true or false, not " + what_is(f.type));
    // The filter decides which terms exist, so it must be decidable before solving; it may still
    // use the loop variables of the sum.
    if (f.reads_vars)
      fail(syn_.at(x.filter).start, "the filter after ':' cannot depend on decision variables");
    filter = f.node;
  }
  Lowered body = lower(x.args[0]);
  // The loop variables end with the body. If they stayed, the expressions lowered next would still
  // find them by name.
  scope_.resize(outer);
  if (!numeric_or_unknown(body.type))
    fail(syn_.at(x.args[0]).start, "'sum' adds numbers, not " + what_is(body.type));
  Value n = node("sum");
  n.set("iterators", iters);
  n.set("expression", body.node);
  if (!filter.is_none()) n.set("index_constraint", filter);
  // Adding up conditions counts those that hold, so a Bool body gives an Int sum.
  bool ints = body.type.base == Type::Base::Int || body.type.base == Type::Base::Bool;
  // Without a filter, f is still the empty Lowered created above, and it is passed all the same.
  return finish(n, Type::of(ints ? Type::Base::Int : Type::Base::Float), {&body, &f});
}

// Evaluates a whole expression now and puts a literal in its place. The ground test has to come
// first, since the evaluator starts from an empty environment and has no values for the model's
// loop variables or decision variables.
ModelAnalyzer::Lowered ModelAnalyzer::fold(const Expr& x, ExprId id, const std::string& what) {
  std::vector<std::string> bound;
  if (!is_ground(id, bound))
    fail(x.pos, what +
                    " can only be applied to values known before solving (data and constants), "
                    "not to decision variables or the model's loop variables");
  GroundEvaluator::Env env;
  Value v = eval_.eval(id, env);
  Value n = literal_node(v);
  // The literal is added to the node count by hand, one for itself and one per tuple element, so a
  // tuple of three fields adds 4.
  nodes_ += 1 + (v.is_tuple() ? v.size() : 0);
  Type t;
  if (v.is_bool())
    t = Type::of(Type::Base::Bool);
  else if (v.is_int())
    t = Type::of(Type::Base::Int);
  else if (v.is_float())
    t = Type::of(Type::Base::Float);
  else if (v.is_str())
    t = Type::of(Type::Base::String);
  else if (v.is_tuple())
    t = Type::of(Type::Base::Tuple);
  else
    fail(x.pos, what + " gives a set or an array here, where a single value is needed");
  // No children are passed because none remain: the result has depth 1 and reads no variables,
  // however large the folded expression was.
  return finish(n, t, {});
}

// Tells whether an expression can be evaluated from data alone. `bound` holds the loop variables
// that the expression itself introduces, which the evaluator will give values to. With data a,
// max(i in 1..3) a[i] is ground, but a[k] is not if k belongs to an enclosing sum of the model.
bool ModelAnalyzer::is_ground(ExprId id, std::vector<std::string>& bound) const {
  const Expr& x = syn_.at(id);
  if (x.kind == ExprKind::Name || x.kind == ExprKind::Subscript) {
    // A name bound inside the expression hides both the model's loop variables and the declared
    // symbols, so none of the tests below apply to it.
    bool local = std::find(bound.begin(), bound.end(), x.text) != bound.end();
    if (!local) {
      for (const LoopVar& v : scope_)
        if (v.name == x.text) return false;
      // A name that the symbol table does not know is not refused here and counts as ground.
      const Symbol* s = syms_.find(x.text);
      if (s && (s->kind == SymKind::Dvar || s->kind == SymKind::Result)) return false;
      if (s && s->kind == SymKind::Dexpr && s->reads_variables) return false;
    }
  }
  std::size_t mark = bound.size();
  for (const Iterator& it : x.iters) {
    // The bounds are checked before the iterator's own name is added, so they may use earlier
    // iterators but not itself. Returning early leaves `bound` untrimmed, which has no effect
    // because one false ends the whole walk.
    if (it.domain.lo != NO_EXPR && !is_ground(it.domain.lo, bound)) return false;
    if (it.domain.hi != NO_EXPR && !is_ground(it.domain.hi, bound)) return false;
    bound.push_back(it.name);
  }
  bool ok = (x.filter == NO_EXPR || is_ground(x.filter, bound));
  for (std::size_t k = 0; ok && k < x.args.size(); ++k) ok = is_ground(x.args[k], bound);
  bound.resize(mark);
  return ok;
}

// Lowers the iterators from left to right and pushes each variable after its own range, so in (i
// in 1..3, j in i+1..4) the range of j sees i but not j. The caller must cut scope_ back when the
// loop's body is done.
Value ModelAnalyzer::lower_iterators(const std::vector<Iterator>& iters) {
  std::vector<Value> out;
  for (const Iterator& it : iters) {
    check_loop_var(it.name, it.pos);
    Type elem;
    Value range = lower_range_node(it.domain, &elem);
    Value n = Value::dict();
    // This dict is made without node(), so it is counted here.
    ++nodes_;
    n.set("iterator", it.name);
    n.set("range", range);
    out.push_back(n);
    scope_.push_back(LoopVar{it.name, elem});
  }
  return Value::list(std::move(out));
}

// Returns the range node and writes the type of the loop variable to *elem, which must not be
// null. Intervals and named ranges run over integers; a named set passes on the type of its
// elements, so a loop over tuples can use their fields.
Value ModelAnalyzer::lower_range_node(const Domain& d, Type* elem) {
  if (d.kind == Domain::Kind::Interval) {
    Value n = node("range_specifier");
    n.set("start", lower_bound(d.lo));
    n.set("end", lower_bound(d.hi));
    *elem = Type::of(Type::Base::Int);
    return n;
  }
  const Symbol& s = resolve(d.name, d.pos);
  if (s.kind == SymKind::Range) {
    Value n = node("named_range");
    n.set("name", d.name);
    *elem = Type::of(Type::Base::Int);
    return n;
  }
  if (s.kind == SymKind::Set) {
    Value n = node("named_set");
    n.set("name", d.name);
    *elem = s.type;
    return n;
  }
  fail(d.pos, quoted(d.name) + " is not a range or a set, so a loop cannot run over it");
}

// A bound of lo..hi in the model: a number when it is known before solving, else an expression
// over the enclosing loop variables (j in i+1..n).
Value ModelAnalyzer::lower_bound(ExprId e) {
  std::vector<std::string> bound;
  // With n = 5 in the data, the bound n-1 becomes the number 4. A bound that mentions an enclosing
  // loop variable is not ground and is lowered as an expression below.
  if (is_ground(e, bound)) {
    GroundEvaluator::Env env;
    std::int64_t v = eval_.to_int(eval_.eval(e, env), syn_.at(e).start, "a range bound");
    Value n = node("number");
    n.set("value", v);
    return n;
  }
  Lowered l = lower(e);
  if (l.reads_vars) fail(syn_.at(e).start, "a range bound cannot depend on decision variables");
  if (!numeric_or_unknown(l.type) || l.type.base == Type::Base::Bool)
    fail(syn_.at(e).start, "a range bound is an integer, not " + what_is(l.type));
  return l.node;
}

// Expands a dexpr where it is used: index names are replaced by the given indices, and clashing
// loop variables of the body are renamed first. Take d[j] defined as sum(i in R) a[i][j] and used
// as d[i]: without renaming, the i of the use would be caught by the inner sum and give a[i][i].
ModelAnalyzer::Lowered ModelAnalyzer::use_dexpr(const Symbol& s, const std::vector<Lowered>& idx,
                                                Pos pos) {
  std::unordered_map<std::string, Value> subs;
  std::unordered_set<std::string> used;  // names the substituted indices mention
  int depth = 0;
  bool reads = s.reads_variables;
  for (std::size_t k = 0; k < idx.size(); ++k) {
    subs.emplace(s.dims[k].index_name, idx[k].node);
    depth = std::max(depth, idx[k].depth);
    reads = reads || idx[k].reads_vars;
    // Walks the index tree with a stack of its own and collects each string value it finds, node
    // types and operators included. That is more than the names alone, and the extra entries can
    // at worst cause a needless renaming.
    std::vector<const Value*> stack{&idx[k].node};
    while (!stack.empty()) {
      const Value* v = stack.back();
      stack.pop_back();
      if (v->is_str())
        used.insert(v->as_str());
      else if (v->is_dict())
        for (const auto& kv : v->as_dict()) stack.push_back(&kv.second);
      else if (v->is_list())
        for (const Value& c : v->items()) stack.push_back(&c);
    }
  }
  // Enclosing loop variables count as used even if no index mentions them, so the expanded body
  // does not bind an outer loop's name again.
  for (const LoopVar& v : scope_) used.insert(v.name);
  // Loop variables of the body that would capture a name of the use get fresh names.
  std::unordered_map<std::string, std::string> renames;
  // A fresh name must differ from the body's own loop variables, from the names at the place of
  // use and from the fresh names already handed out, which are added as they are made.
  std::unordered_set<std::string> avoid(s.inner_iterators.begin(), s.inner_iterators.end());
  avoid.insert(used.begin(), used.end());
  for (const std::string& inner : s.inner_iterators)
    if (used.count(inner) && !renames.count(inner)) {
      std::string fresh = fresh_name(inner + "_", avoid);
      avoid.insert(fresh);
      renames.emplace(inner, fresh);
    }
  Lowered out;
  out.node = substitute(s.body, subs, renames, 0);
  out.type = s.type;
  out.reads_vars = reads;
  // An upper bound, as if the deepest index stood at the deepest point of the body: a body of
  // depth 4 with an index of depth 2 counts as 6.
  out.depth = s.body_depth + depth;
  if (out.depth > limits_.max_depth)
    fail(pos, "after " + quoted(s.name) +
                  " is expanded in place, this expression is nested too deeply (more than " +
                  std::to_string(limits_.max_depth) + " levels)");
  return out;
}

// Copies a dexpr body, replacing index names and renaming loop variables on the way. Changes are
// made to name nodes and to 'iterator' entries; other strings, such as operators or the name of an
// indexed_name, are copied as they are.
Value ModelAnalyzer::substitute(const Value& t, const std::unordered_map<std::string, Value>& subs,
                                const std::unordered_map<std::string, std::string>& renames,
                                int depth) {
  if (t.is_list()) {
    std::vector<Value> items;
    items.reserve(t.size());
    for (const Value& c : t.items()) items.push_back(substitute(c, subs, renames, depth + 1));
    return Value::list(std::move(items));
  }
  if (!t.is_dict()) return t;
  // Each copied node counts towards the limit, because expansion can multiply: if each dexpr uses
  // the previous one twice, ten such steps give 1024 copies of the first body.
  if (++nodes_ > limits_.max_nodes) node("name");  // raises the size error
  Value type = t.get("type");
  if (type == Value("name") || type == Value("name_reference_index")) {
    bool is_name = type == Value("name");
    const std::string& n = t.at(is_name ? "value" : "name").as_str();
    auto sub = subs.find(n);
    if (sub != subs.end()) {
      // The index is copied with empty maps because its names belong to the place of use. For
      // d[i][j] used as d[j][i], i becomes j, and that j must not be turned into i in turn.
      Value r = substitute(sub->second, {}, {}, depth + 1);
      if (!is_name) return index_node(r);
      // The tag sat on the name being replaced, so it is carried over to the expression that takes
      // its place.
      if (t.has("sem_type")) r.set("sem_type", t.at("sem_type"));
      return r;
    }
    auto ren = renames.find(n);
    if (ren != renames.end()) {
      // Cloned before the change, since the dexpr's stored body is used again for its other uses.
      Value r = t.clone();
      r.set(is_name ? "value" : "name", ren->second);
      return r;
    }
  }
  Value out = Value::dict();
  for (const auto& [k, v] : t.as_dict()) {
    // The declaration of a renamed loop variable must change together with its uses; otherwise the
    // renamed uses would refer to nothing.
    if (k == Value("iterator") && v.is_str() && renames.count(v.as_str())) {
      out.set(k, renames.at(v.as_str()));
      continue;
    }
    out.set(k, substitute(v, subs, renames, depth + 1));
  }
  return out;
}

}  // namespace zelmar::platform::mod
