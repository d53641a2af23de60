// Random decision variables (each in a small box: declared bounds, the type's own, or bounding
// constraints) and decision expressions; the whole model, one seed at a time.
#include <algorithm>
#include <random>
#include <stdexcept>

#include "model_gen_internal.hpp"

namespace zelmar_random {

namespace {

const std::vector<std::string> kVarNames = {"x",   "y",   "z",    "u",   "v",    "take",
                                            "use", "buy", "flow", "amt", "pick", "load"};
const std::vector<std::string> kDexprNames = {"tot", "spend", "gain", "slack", "level", "excess"};

std::int64_t power(std::int64_t b, std::size_t e) {
  std::int64_t r = 1;
  for (std::size_t i = 0; i < e; ++i) {
    r *= b;
    if (r > (1LL << 40)) return r;
  }
  return r;
}

std::vector<std::vector<Val>> keys_of(const std::vector<int>& dims,
                                      const std::vector<Domain>& domains) {
  std::vector<std::vector<Val>> keys = {{}};
  for (int d : dims) {
    std::vector<std::vector<Val>> next;
    for (const auto& k : keys)
      for (const Val& e : domains[d].elems) {
        auto nk = k;
        nk.push_back(e);
        next.push_back(nk);
      }
    keys = next;
  }
  return keys;
}

}  // namespace

std::string Gen::solution_name(const VarDecl& v, const std::vector<Val>& key) const {
  if (key.empty()) return v.name;
  if (key.size() == 1 && key[0].kind == Val::Tuple) return v.name + "[" + python_repr(key[0]) + "]";
  std::string out = v.name;
  for (const Val& k : key) out += "_" + (k.kind == Val::Text ? k.text : k.num.decimal());
  return out;
}

std::string Gen::gurobi_name(const VarDecl& v, const std::vector<Val>& key) const {
  if (key.empty()) return v.name;
  std::string parts;
  auto add = [&](const Val& k) {
    if (!parts.empty()) parts += ",";
    parts += k.kind == Val::Text ? k.text : k.num.decimal();
  };
  for (const Val& k : key) {
    if (k.kind == Val::Tuple)
      for (const Val& item : k.items) add(item);
    else
      add(k);
  }
  return v.name + "[" + parts + "]";
}

void Gen::make_variables() {
  int int_budget = 0, cont_budget = 0;
  std::int64_t box_limit = 1;
  switch (mode) {
    case Mode::Integer:
      int_budget = static_cast<int>(uniform(1, 6)), box_limit = 60000;
      break;
    case Mode::Mixed:
      int_budget = static_cast<int>(uniform(1, 3)), cont_budget = static_cast<int>(uniform(1, 3)),
      box_limit = 1500;
      break;
    case Mode::Continuous:
      cont_budget = static_cast<int>(uniform(1, 4)), box_limit = 1;
      break;
  }
  std::int64_t box = 1;
  while (int_budget > 0 || cont_budget > 0) {
    bool integer = int_budget > 0 && (cont_budget == 0 || chance(0.5));
    int& budget = integer ? int_budget : cont_budget;
    // The shape: scalar, one set, or two sets (no tuples in two dimensions).
    std::vector<int> dims;
    std::vector<int> one, two_a;
    for (int d = 0; d < static_cast<int>(domains.size()); ++d) {
      if (static_cast<int>(domains[d].elems.size()) <= budget) one.push_back(d);
      if (domains[d].kind != Domain::TupleSet) two_a.push_back(d);
    }
    std::size_t shape = weighted({2, one.empty() ? 0.0 : 3.0, two_a.empty() ? 0.0 : 1.0});
    if (shape == 1) {
      dims = {pick(one)};
    } else if (shape == 2) {
      int a = pick(two_a), b = pick(two_a);
      if (static_cast<int>(domains[a].elems.size() * domains[b].elems.size()) <= budget)
        dims = {a, b};
    }
    std::size_t count = 1;
    for (int d : dims) count *= domains[d].elems.size();
    budget -= static_cast<int>(count);

    VarDecl v{fresh_name(kVarNames, "x"), dims, integer};
    std::string type = integer
                           ? std::vector<std::string>{"boolean", "int", "int+"}[weighted({3, 3, 2})]
                           : (chance(0.5) ? "float" : "float+");
    auto keys = keys_of(dims, domains);

    // Width of each instance's box, within the enumeration budget.
    std::int64_t width = type == "boolean" ? 1 : (chance(0.05) ? 0 : uniform(1, 4));
    if (integer) {
      while (width > 0 && box * power(width + 1, count) > box_limit) --width;
      box *= power(width + 1, count);
    }
    bool plus = type == "int+" || type == "float+";
    // How the box is stated: 0 literal `in`, 1 `in` through scalar data, 2 `in` through indexed
    // data, 3 bounding constraints.
    std::vector<const DataDecl*> index_data;
    if (dims.size() == 1)
      for (const DataDecl& d : data)
        if (d.dims == dims && d.integral) index_data.push_back(&d);
    std::size_t form = type == "boolean" ? 9 : weighted({3, 1, index_data.empty() ? 0.0 : 1.5, 2});
    std::vector<Rational> lo(keys.size()), hi(keys.size());
    std::string bounds_text;
    std::vector<std::string> dim_texts;
    std::vector<std::string> index_names;
    for (int d : dims) {
      dim_texts.push_back(domains[d].dim_text());
      index_names.push_back("");
    }
    if (type == "boolean") {
      std::fill(lo.begin(), lo.end(), Rational(0));
      std::fill(hi.begin(), hi.end(), Rational(1));
    } else if (form == 2) {
      const DataDecl* src = pick(index_data);
      const ParamInfo& info = m.ctx.params.at(src->name);
      Rational least = info.values.begin()->second.num;
      for (const auto& [k, val] : info.values) least = std::min(least, val.num);
      std::int64_t off = uniform(-1, 1);
      if (plus && least + off < 0) off = (-least).num();
      Scope scope;
      std::string iv = fresh_loop_var(scope);
      index_names[0] = iv;
      P lo_e = index(src->name, {name(iv)});
      if (off) lo_e = off > 0 ? bin(Node::Add, lo_e, num(off)) : bin(Node::Sub, lo_e, num(-off));
      P hi_e = bin(Node::Add, index(src->name, {name(iv)}), num(off + width));
      bounds_text = " in " + print(lo_e) + ".." + print(hi_e);
      for (std::size_t i = 0; i < keys.size(); ++i) {
        lo[i] = info.values.at(keys[i]).num + off;
        hi[i] = lo[i] + width;
      }
    } else {
      Rational l = plus ? Rational(uniform(0, 2)) : Rational(uniform(-3, 1));
      if (!integer && opt.fractional && chance(0.2)) l = l - Rational(1, 2);
      if (plus && l.sign() < 0) l = 0;
      Rational h = l + width + (!integer && width == 0 ? 1 : 0);
      std::fill(lo.begin(), lo.end(), l);
      std::fill(hi.begin(), hi.end(), h);
      if (form == 0) {
        bounds_text = " in " + l.decimal() + ".." + h.decimal();
      } else if (form == 1) {
        bounds_text = " in " + print(scalar_expr_for(l)) + ".." + print(scalar_expr_for(h));
      } else {
        // Bounding constraints; a `+` type keeps its own lower bound 0.
        bool lower_by_type = plus && l.is_zero() && chance(0.7);
        add_essential_bounds(v, lower_by_type ? std::nullopt : std::optional<Rational>(l), h);
      }
    }
    std::string dims_text;
    for (std::size_t i = 0; i < dims.size(); ++i) {
      dims_text += "[";
      if (!index_names[i].empty()) dims_text.append(index_names[i]).append(" in ");
      dims_text.append(dim_texts[i]).append("]");
    }
    std::string var_decl = "dvar ";
    var_decl.append(type).append(" ").append(v.name).append(dims_text).append(bounds_text);
    var_decl.append(";");
    m.mod_decls.push_back(std::move(var_decl));

    VarInfo info;
    info.type = type;
    for (int d : dims) info.domains.push_back(domains[d].elems);
    for (std::size_t i = 0; i < keys.size(); ++i) {
      Column c;
      c.solution_name = solution_name(v, keys[i]);
      c.gurobi_name = gurobi_name(v, keys[i]);
      c.integer = integer;
      bool declared = type == "boolean" || form <= 2;
      if (declared) {
        c.lo = lo[i];
        c.hi = hi[i];
      } else if (plus) {
        c.lo = Rational(0);
      }
      c.box_lo = lo[i].ceil();
      c.box_hi = hi[i].floor();
      info.columns[keys[i]] = static_cast<int>(m.ctx.columns.size());
      m.ctx.columns.push_back(c);
      witness.push_back(Rational(uniform(c.box_lo, c.box_hi)));
    }
    if (!integer) float_names.insert(v.name);
    m.ctx.vars[v.name] = info;
    vars.push_back(v);
  }
}

void Gen::make_dexprs() {
  if (vars.empty() || !chance(0.3)) return;
  int count = static_cast<int>(uniform(1, 2));
  for (int k = 0; k < count; ++k) {
    Scope scope;
    std::vector<int> dims;
    std::vector<std::string> index_vars;
    if (!domains.empty() && chance(0.5)) {
      int d = static_cast<int>(uniform(0, static_cast<std::int64_t>(domains.size()) - 1));
      dims.push_back(d);
      std::string iv = fresh_loop_var(scope);
      index_vars.push_back(iv);
      scope.push_back(LoopVar{iv, d, domains[d].elems, domains[d].elems[0].kind});
    }
    P body = gen_lin(scope, 1, 3);
    std::string n = fresh_name(kDexprNames, "de");
    DexprInfo info{index_vars, {}, body};
    for (int d : dims) info.domains.push_back(domains[d].elems);
    // `int` only when every instance has integer coefficients over integer variables.
    bool all_int = true;
    Evaluator ev(m.ctx);
    for (const auto& key : keys_of(dims, domains)) {
      Env env;
      for (std::size_t i = 0; i < key.size(); ++i) env.bound.emplace_back(index_vars[i], key[i]);
      Lin l = ev.lin(body, env);
      all_int = all_int && l.c.is_integer();
      for (const auto& [col, a] : l.coef)
        all_int = all_int && a.is_integer() && m.ctx.columns[col].integer;
    }
    std::string dims_text;
    for (std::size_t i = 0; i < dims.size(); ++i)
      dims_text += "[" + index_vars[i] + " in " + domains[dims[i]].dim_text() + "]";
    bool as_int = all_int && int_typed(body) && chance(0.7);
    if (!as_int) float_names.insert(n);
    std::string decl = as_int ? "dexpr int " : "dexpr float ";
    decl.append(n).append(dims_text).append(" = ").append(print(body)).append(";");
    m.mod_decls.push_back(std::move(decl));
    m.ctx.dexprs[n] = info;
    dexprs.push_back(VarDecl{n, dims, all_int});
  }
}

RandomModel Gen::run() {
  if (opt.wide_logic) return run_wide();
  mode = static_cast<Mode>(opt.conditions ? weighted({8, 1, 1}) : weighted({6, 2.5, 1.5}));
  make_domains();
  make_data();
  make_variables();
  make_dexprs();
  make_constraints();
  make_objective();
  if (opt.free_columns) make_free_columns();
  // Comments wherever a line may stand.
  if (chance(0.3) && !m.mod_decls.empty())
    m.mod_decls.insert(
        m.mod_decls.begin() + uniform(0, static_cast<std::int64_t>(m.mod_decls.size())),
        chance(0.5) ? "// data and variables" : "/* a note\n   over lines */");
  if (chance(0.3) && !m.dat_lines.empty())
    m.dat_lines.insert(
        m.dat_lines.begin() + uniform(0, static_cast<std::int64_t>(m.dat_lines.size())),
        chance(0.5) ? "// values" : "/* values */");
  static const char* names[] = {"integer", "mixed", "continuous"};
  m.comment = std::string("Random ") + names[static_cast<int>(mode)] + " model.";
  return m;
}

RandomModel generate_model(std::uint64_t seed, const GenOptions& options) {
  // Spread nearby seeds apart (splitmix64), so seed k and k+1 share nothing.
  std::uint64_t z = seed + 0x9e3779b97f4a7c15ULL;
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
  z ^= z >> 31;
  Gen g(z, options);
  RandomModel m = g.run();
  if (options.permuted_rows) {
    // An engine of its own, so that the model drawn is the one of the seed without the option.
    std::mt19937_64 order(z ^ 0x5851f42d4c957f2dULL);
    std::shuffle(m.stmts.begin(), m.stmts.end(), order);
  }
  return m;
}

bool allows_strict_refusal(const RandomModel& m) { return m.strict_refusal_ok; }

}  // namespace zelmar_random
