// Declarations: tuple types, ranges, sets, parameters, tuple arrays, decision variables, dexprs.
// Each becomes a symbol (with its value when it is data) and one declaration node of the AST.
#include <functional>
#include <memory>
#include <utility>

#include "platform/compiler/core/mod_errors.hpp"
#include "platform/compiler/core/model_analyzer.hpp"

namespace zelmar::platform::mod {

namespace {

Value number(std::int64_t v) {
  Value n = Value::dict();
  n.set("type", "number");
  n.set("value", v);
  return n;
}

std::string type_keyword(const TypeRef& t) {
  switch (t.base) {
    case TypeRef::Base::Int:
      return t.plus ? "int+" : "int";
    case TypeRef::Base::Float:
      return t.plus ? "float+" : "float";
    case TypeRef::Base::String:
      return "string";
    case TypeRef::Base::Boolean:
      return "boolean";
    case TypeRef::Base::Named:
      return t.name;
  }
  return "";
}

}  // namespace

Value ModelAnalyzer::decl_node(const char* type, const Decl& d) {
  Value n = node(type);
  n.set("name", d.name);
  return n;
}

bool ModelAnalyzer::reads_variables(ExprId id) const {
  const Expr& x = syn_.at(id);
  if (x.kind == ExprKind::Name || x.kind == ExprKind::Subscript) {
    const Symbol* s = syms_.find(x.text);
    if (s && (s->kind == SymKind::Dvar || s->kind == SymKind::Result)) return true;
    if (s && s->kind == SymKind::Dexpr && s->reads_variables) return true;
  }
  for (ExprId a : x.args)
    if (reads_variables(a)) return true;
  if (x.filter != NO_EXPR && reads_variables(x.filter)) return true;
  for (const Iterator& it : x.iters) {
    if (it.domain.lo != NO_EXPR && reads_variables(it.domain.lo)) return true;
    if (it.domain.hi != NO_EXPR && reads_variables(it.domain.hi)) return true;
  }
  return false;
}

void ModelAnalyzer::declare(const Decl& d) {
  bool has_init =
      d.init == Decl::Init::Expr && d.kind != Decl::Kind::Dexpr && d.init_expr != NO_EXPR;
  if (has_init && reads_variables(d.init_expr)) {
    if (d.after_model && skip_result_decl(d)) return;
    fail(d.init_pos, "the value of " + quoted(d.name) +
                         " reads decision variables; declare it as 'dexpr' to use it in the model");
  }
  switch (d.kind) {
    case Decl::Kind::TupleType:
      return declare_tuple_type(d);
    case Decl::Kind::Range:
      return declare_range(d);
    case Decl::Kind::Set:
      return declare_set(d);
    case Decl::Kind::Param:
      return declare_param(d);
    case Decl::Kind::Dvar:
      return declare_dvar(d);
    case Decl::Kind::Dexpr:
      return declare_dexpr(d);
  }
}

// A declaration after the model that computes a result from the solution: not part of the model.
bool ModelAnalyzer::skip_result_decl(const Decl& d) {
  check_new_name(d.name, d.name_pos);
  auto sym = std::make_unique<Symbol>();
  sym->kind = SymKind::Result;
  sym->name = d.name;
  sym->pos = d.name_pos;
  sym->line = d.pos.line;
  sym->reads_variables = true;
  syms_.add(std::move(sym));
  warn(d.pos, quoted(d.name) +
                  " is skipped: its value reads decision variables, so it is a result to compute "
                  "after solving, not part of the model");
  return true;
}

Type ModelAnalyzer::resolve_type(const TypeRef& t, const std::string& what) const {
  Type ty;
  ty.plus = t.plus;
  switch (t.base) {
    case TypeRef::Base::Int:
      ty.base = Type::Base::Int;
      return ty;
    case TypeRef::Base::Float:
      ty.base = Type::Base::Float;
      return ty;
    case TypeRef::Base::String:
      ty.base = Type::Base::String;
      return ty;
    case TypeRef::Base::Boolean:
      ty.base = Type::Base::Bool;
      return ty;
    case TypeRef::Base::Named:
      break;
  }
  const Symbol* s = syms_.find(t.name);
  if (!s || s->kind != SymKind::TupleType)
    fail(t.pos, quoted(t.name) + " is not a type: " + what +
                    " is int, float, string or a tuple type declared before");
  ty.base = Type::Base::Tuple;
  ty.tuple = s->tuple_info.get();
  return ty;
}

std::unique_ptr<Symbol> ModelAnalyzer::new_symbol(SymKind kind, const Decl& d) {
  check_new_name(d.name, d.name_pos);
  auto sym = std::make_unique<Symbol>();
  sym->kind = kind;
  sym->name = d.name;
  sym->pos = d.name_pos;
  sym->line = d.pos.line;
  return sym;
}

void ModelAnalyzer::set_dimensions(Value& n, const std::vector<DimInfo>& dims) {
  if (dims.empty()) return;
  std::vector<Value> nodes;
  nodes.reserve(dims.size());
  for (const DimInfo& dim : dims) nodes.push_back(dim.node);
  n.set("dimensions", Value::list(std::move(nodes)));
}

void ModelAnalyzer::add_declaration(Value& n, const Decl& d) {
  set_place(n, d.pos);
  declarations_.as_list().items.push_back(n);
}

void ModelAnalyzer::declare_tuple_type(const Decl& d) {
  auto sym = new_symbol(SymKind::TupleType, d);
  sym->tuple_info = std::make_unique<TupleTypeInfo>();
  sym->tuple_info->name = d.name;
  if (d.fields.empty()) fail(d.name_pos, "the tuple type " + quoted(d.name) + " has no fields");
  std::vector<Value> fields;
  for (const TupleField& f : d.fields) {
    if (sym->tuple_info->field_index(f.name) >= 0)
      fail(f.pos, "the tuple type " + quoted(d.name) + " has two fields named " + quoted(f.name));
    if (f.type.base == TypeRef::Base::Boolean || f.type.plus)
      fail(f.type.pos, "a field is int, float, string or a tuple type");
    Type ft = resolve_type(f.type, "a field");
    sym->tuple_info->fields.push_back(FieldInfo{f.name, ft});
    Value fd = Value::dict();
    fd.set("name", f.name);
    fd.set("type", type_keyword(f.type));
    fields.push_back(fd);
  }
  Value n = decl_node("tuple_type", d);
  n.set("fields", Value::list(std::move(fields)));
  add_declaration(n, d);
  syms_.add(std::move(sym));
}

void ModelAnalyzer::declare_range(const Decl& d) {
  auto sym = new_symbol(SymKind::Range, d);
  if (d.init == Decl::Init::External) {
    const DatEntry* e = data_for(d.name);
    if (!e)
      fail(d.name_pos,
           no_data(d.name, "it is declared with '= ...'", "it", " (e.g. " + d.name + " = 1..10;)"));
    Value v = dat_.data.get(d.name);
    bool ok = e->kind == DatValueKind::Range && v.is_dict() && v.get("start").is_int() &&
              v.get("end").is_int();
    if (!ok)
      fail_data(*e, quoted(d.name) + " is a range: give it as lo..hi with integers (e.g. " +
                        d.name + " = 1..10;)");
    sym->lo = v.get("start").as_int();
    sym->hi = v.get("end").as_int();
    sym->external = true;
  } else {
    GroundEvaluator::Env env;
    if (reads_variables(d.lo) || reads_variables(d.hi))
      fail(d.init_pos, "the bounds of a range are data, not decision variables");
    sym->lo = eval_.to_int(eval_.eval(d.lo, env), syn_.at(d.lo).start, "the start of a range");
    sym->hi = eval_.to_int(eval_.eval(d.hi, env), syn_.at(d.hi).start, "the end of a range");
  }
  // An external range gets its bounds from the data here, so the back ends see a plain range.
  Value n = decl_node("range_declaration_inline", d);
  n.set("start", number(sym->lo));
  n.set("end", number(sym->hi));
  nodes_ += 2;
  add_declaration(n, d);
  syms_.add(std::move(sym));
}

void ModelAnalyzer::declare_set(const Decl& d) {
  auto sym = new_symbol(SymKind::Set, d);
  sym->type = resolve_type(d.type, "the element type of a set");
  bool tuples = sym->type.base == Type::Base::Tuple;
  Value n;
  if (d.init == Decl::Init::External) {
    const DatEntry* e = data_for(d.name);
    if (!e) fail(d.name_pos, no_data(d.name, "it is declared with '= ...'", "its elements"));
    Value v = dat_.data.get(d.name);
    check_set_data(*sym, *e, v);
    sym->value = v;
    sym->external = true;
    n = decl_node(tuples ? "set_of_tuples_external" : "typed_set_external", d);
  } else {
    GroundEvaluator::Env env;
    Value v = eval_.eval(d.init_expr, env);
    if (!v.is_list())
      fail(d.init_pos, "the value of the set " + quoted(d.name) + " is written in braces: {...}");
    for (const Value& el : v.items()) {
      std::string p = leaf_problem(el, sym->type);
      if (!p.empty()) fail(d.init_pos, "wrong element of the set " + quoted(d.name) + ": " + p);
    }
    sym->value = v;
    n = decl_node(tuples ? "set_of_tuples" : "typed_set", d);
    if (tuples) {
      std::vector<Value> records;
      for (const Value& el : v.items()) {
        Value r = Value::dict();
        r.set("elements", Value::list(el.items()));
        records.push_back(r);
      }
      n.set("value", Value::list(std::move(records)));
    } else {
      n.set("value", v.clone());
    }
  }
  if (tuples) n.set("tuple_type", sym->type.tuple->name);
  add_declaration(n, d);
  syms_.add(std::move(sym));
}

DimInfo ModelAnalyzer::resolve_dim(const DimSpec& spec) {
  DimInfo info;
  info.index_name = spec.index_name;
  const Domain& dom = spec.domain;
  if (dom.kind == Domain::Kind::Interval) {
    GroundEvaluator::Env env;
    if (reads_variables(dom.lo) || reads_variables(dom.hi))
      fail(dom.pos, "the bounds of a range are data, not decision variables");
    info.kind = DimInfo::Kind::Range;
    info.lo = eval_.to_int(eval_.eval(dom.lo, env), syn_.at(dom.lo).start, "the start of a range");
    info.hi = eval_.to_int(eval_.eval(dom.hi, env), syn_.at(dom.hi).start, "the end of a range");
    info.label = std::to_string(info.lo) + ".." + std::to_string(info.hi);
    info.node = node("range_index");
    info.node.set("start", number(info.lo));
    info.node.set("end", number(info.hi));
    nodes_ += 2;
    return info;
  }
  const Symbol& s = resolve(dom.name, dom.pos);
  info.label = dom.name;
  if (s.kind == SymKind::Range) {
    info.kind = DimInfo::Kind::Range;
    info.lo = s.lo;
    info.hi = s.hi;
    info.range_name = dom.name;
    info.node = node("named_range_dimension");
    info.node.set("name", dom.name);
    info.node.set("start", number(s.lo));
    info.node.set("end", number(s.hi));
    nodes_ += 2;
    return info;
  }
  if (s.kind == SymKind::Set) {
    info.kind = DimInfo::Kind::Set;
    info.set = &s;
    info.node = node("named_set_dimension");
    info.node.set("name", dom.name);
    return info;
  }
  fail(dom.pos, quoted(dom.name) + " is not a range or a set, so it cannot index a declaration");
}

std::vector<DimInfo> ModelAnalyzer::resolve_dims(const Decl& d) {
  std::vector<DimInfo> dims;
  for (const DimSpec& spec : d.dims) {
    if (!spec.index_name.empty()) {
      check_loop_var(spec.index_name, spec.index_pos);
      for (const DimInfo& other : dims)
        if (other.index_name == spec.index_name)
          fail(spec.index_pos,
               "two indices of " + quoted(d.name) + " are named " + quoted(spec.index_name));
    }
    dims.push_back(resolve_dim(spec));
  }
  return dims;
}

// The value of an indexed parameter: an array literal, another array, or one expression per
// index (float c[i in I] = 2 * a[i]).
Value ModelAnalyzer::evaluate_indexed(const Decl& d, const std::vector<DimInfo>& dims) {
  GroundEvaluator::Env env;
  std::size_t named = 0;
  for (const DimInfo& dim : dims) named += dim.index_name.empty() ? 0 : 1;
  if (named == 0) return eval_.eval(d.init_expr, env);
  if (named != dims.size())
    fail(d.dims[0].domain.pos,
         "name every index of " + quoted(d.name) + " (i in I) or none of them");
  std::function<Value(std::size_t)> build = [&](std::size_t k) -> Value {
    if (k == dims.size()) return eval_.eval(d.init_expr, env);
    const DimInfo& dim = dims[k];
    std::vector<Value> items;
    auto one = [&](Value v) {
      env.push_back(GroundEvaluator::Binding{dim.index_name, std::move(v), dim.element_type()});
      items.push_back(build(k + 1));
      env.pop_back();
    };
    dim.for_each_element(one);
    return Value::list(std::move(items));
  };
  return build(0);
}

void ModelAnalyzer::declare_param(const Decl& d) {
  auto owned = new_symbol(SymKind::Param, d);
  Symbol& sym = *owned;
  sym.type = resolve_type(d.type, "the type of a parameter");
  sym.dims = resolve_dims(d);
  if (sym.type.base == Type::Base::Tuple) {
    declare_tuple_array(d, sym);
    syms_.add(std::move(owned));
    return;
  }
  bool indexed = !sym.dims.empty();
  Value n;
  if (d.init == Decl::Init::Expr) {
    Value v = indexed ? evaluate_indexed(d, sym.dims) : [&] {
      GroundEvaluator::Env env;
      return eval_.eval(d.init_expr, env);
    }();
    check_inline_value(sym, d.init_pos, d.init_expr, v);
    sym.value = v;
    n = decl_node(indexed ? "parameter_inline_indexed" : "parameter_inline", d);
    n.set("value", v.is_list() ? v.clone() : v);
  } else {
    const DatEntry* e = data_for(d.name);
    if (!e) {
      if (d.init == Decl::Init::External)
        fail(d.name_pos, no_data(d.name, "it is declared with '= ...'", "it"));
      fail(d.name_pos, no_data(d.name, "it is declared without a value", "it",
                               data_given_ ? " (write '= ...' to say so)" : ""));
    }
    Value v = dat_.data.get(d.name);
    if (indexed)
      check_array_data(sym, *e, v);
    else
      check_scalar_data(sym, *e, v);
    sym.value = v;
    sym.external = true;
    const char* kind =
        d.init == Decl::Init::External
            ? (indexed ? "parameter_external_explicit_indexed" : "parameter_external_explicit")
            : (indexed ? "parameter_external_indexed" : "parameter_external");
    n = decl_node(kind, d);
  }
  set_dimensions(n, sym.dims);
  add_declaration(n, d);
  syms_.add(std::move(owned));
}

void ModelAnalyzer::declare_tuple_array(const Decl& d, Symbol& sym) {
  if (sym.dims.empty())
    fail(d.name_pos, "a single tuple parameter is not read: use its fields as parameters");
  if (sym.dims.size() != 1 || sym.dims[0].kind != DimInfo::Kind::Set)
    fail(d.name_pos, "an array of tuples is indexed by one set: " + type_keyword(d.type) + " " +
                         d.name + "[S]");
  if (d.init == Decl::Init::Expr)
    fail(d.init_pos, "give the tuples of " + quoted(d.name) + " in the data: write '= ...'");
  const DatEntry* e = data_for(d.name);
  if (!e) fail(d.name_pos, no_data(d.name, "", "its tuples"));
  Value v = dat_.data.get(d.name);
  check_array_data(sym, *e, v);
  sym.value = v;
  sym.external = true;
  Value n = decl_node(d.init == Decl::Init::External ? "tuple_array_external" : "tuple_array", d);
  n.set("tuple_type", sym.type.tuple->name);
  n.set("index_set", sym.dims[0].label);
  add_declaration(n, d);
}

void ModelAnalyzer::declare_dvar(const Decl& d) {
  auto owned = new_symbol(SymKind::Dvar, d);
  Symbol& sym = *owned;
  std::string var_type;
  switch (d.type.base) {
    case TypeRef::Base::Boolean:
      var_type = "boolean";
      sym.type = Type::of(Type::Base::Bool);
      break;
    case TypeRef::Base::Int:
      var_type = d.type.plus ? "int+" : "int";
      sym.type = Type::of(Type::Base::Int);
      break;
    default:
      var_type = d.type.plus ? "float+" : "float";
      sym.type = Type::of(Type::Base::Float);
      break;
  }
  sym.dims = resolve_dims(d);
  Value n = decl_node(sym.dims.empty() ? "dvar" : "dvar_indexed", d);
  n.set("var_type", var_type);
  set_dimensions(n, sym.dims);
  add_declaration(n, d);
  std::vector<DimInfo> dims = sym.dims;
  const Symbol& added = syms_.add(std::move(owned));
  if (d.lo != NO_EXPR) add_bound_constraints(d, added, dims);
}

void ModelAnalyzer::declare_dexpr(const Decl& d) {
  auto owned = new_symbol(SymKind::Dexpr, d);
  Symbol& sym = *owned;
  sym.type = resolve_type(d.type, "the type of a dexpr");
  sym.dims = resolve_dims(d);
  for (std::size_t k = 0; k < sym.dims.size(); ++k)
    if (sym.dims[k].index_name.empty())
      fail(d.dims[k].domain.pos, "an indexed dexpr names its indices, e.g. " + d.name + "[i in I]");
  std::size_t outer = scope_.size();
  for (const DimInfo& dim : sym.dims) scope_.push_back(LoopVar{dim.index_name, dim.element_type()});
  Lowered body = lower(d.init_expr);
  scope_.resize(outer);
  if (body.type.base == Type::Base::String || body.type.base == Type::Base::Tuple)
    fail(d.init_pos, "a dexpr is a number, not " + body.type.describe());
  sym.body = body.node;
  sym.body_expr = d.init_expr;
  sym.reads_variables = body.reads_vars;
  sym.body_depth = body.depth;
  // The loop variables bound inside the body, renamed at a use where they would capture a name.
  std::vector<const Value*> stack{&sym.body};
  while (!stack.empty()) {
    const Value* v = stack.back();
    stack.pop_back();
    if (v->is_dict()) {
      Value it = v->get("iterator");
      if (it.is_str()) sym.inner_iterators.push_back(it.as_str());
      for (const auto& kv : v->as_dict()) stack.push_back(&kv.second);
    } else if (v->is_list()) {
      for (const Value& c : v->items()) stack.push_back(&c);
    }
  }
  Value n = decl_node(sym.dims.empty() ? "dexpr" : "dexpr_indexed", d);
  set_dimensions(n, sym.dims);
  n.set("expression", body.node.clone());
  add_declaration(n, d);
  syms_.add(std::move(owned));
}

}  // namespace zelmar::platform::mod
