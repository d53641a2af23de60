// Models beyond point enumeration, for the pattern oracle: integer columns over wide boxes (up to
// 0..10^6) in comparisons whose coefficients have five or six decimal places, continuous columns
// pinned by equalities to integer expressions inside wide boxes and compared in conditions
// (`z == x + 1`, `z > 2`), and integer columns with an open side (`dvar int w;`) inside
// disjunctions, implications and counts, under objectives that leave the model unbounded or bounded
// beyond 10^6; conditions in the objective as well. Thresholds are placed at sampled points of the
// model, on a lattice point or a fraction of a step beside it, where a margin wider than a step
// would cut.
#include <algorithm>

#include "model_gen_internal.hpp"

namespace zelmar_random {

namespace {

// What a column of a wide model is, and the values its sampled points take.
struct WideColumn {
  enum Kind { Int, Bool, Pinned, Open } kind = Int;
  int col = -1;
  std::string name;
  std::int64_t lo = 0, hi = 0;  // Int: its box
  // Pinned: scale * (column `of`) + shift; Open: the side it is open on (+1 above, -1 below, 0
  // both) and where a bounding row puts its far end (0 none).
  int of = -1;
  Rational scale = Rational(1), shift = Rational(0);
  int open = 0;
  std::int64_t far = 0;
};

P term(const Rational& a, const std::string& n) {
  Rational mag = a.sign() < 0 ? -a : a;
  return mag == Rational(1) ? name(n) : bin(Node::Mul, num(mag), name(n));
}

// sum of a[k] * names[k] with the signs written as + and -.
P linear(const std::vector<std::pair<Rational, std::string>>& terms) {
  P e;
  for (const auto& [a, n] : terms) {
    if (!e) {
      e = a.sign() < 0 ? neg(term(a, n)) : term(a, n);
      continue;
    }
    e = bin(a.sign() < 0 ? Node::Sub : Node::Add, e, term(a, n));
  }
  return e;
}

}  // namespace

RandomModel Gen::run_wide() {
  // Within zelmar's stated assumptions: comparisons over the open column keep within 10^6 of its
  // small values, and the pinned column follows a narrow integer column, so that the margins of
  // its comparisons stay below its steps.
  const bool assume = !opt.beyond_assumptions;
  std::vector<WideColumn> cols;
  auto declare = [&](WideColumn w, const std::string& type, std::optional<Rational> lo,
                     std::optional<Rational> hi, const std::string& bounds_text) {
    m.mod_decls.push_back("dvar " + type + " " + w.name + bounds_text + ";");
    Column c;
    c.solution_name = w.name;
    c.integer = w.kind != WideColumn::Pinned;
    c.lo = lo, c.hi = hi;
    c.box_lo = lo ? lo->ceil() : 0;
    c.box_hi = hi ? hi->floor() : 0;
    w.col = static_cast<int>(m.ctx.columns.size());
    VarInfo info;
    info.type = type;
    info.columns[{}] = w.col;
    m.ctx.columns.push_back(c);
    m.ctx.vars[w.name] = info;
    if (!c.integer) float_names.insert(w.name);
    vars.push_back(VarDecl{w.name, {}, c.integer});
    taken.insert(w.name);
    cols.push_back(w);
    return static_cast<int>(cols.size()) - 1;
  };
  auto row = [&](const P& lhs, const std::string& op, const P& rhs) {
    add_essential_row(lhs, op, rhs);
  };

  // Integer columns over wide boxes, declared or bounded by rows.
  static const std::vector<std::string> kIntNames = {"x", "y", "n", "k"};
  static const std::vector<std::int64_t> kHighs = {1000000, 999999, 200000, 50000, 1000};
  std::vector<int> ints;
  for (std::int64_t i = 0, count = uniform(1, 3); i < count; ++i) {
    WideColumn w;
    w.name = kIntNames[static_cast<std::size_t>(i)];
    w.lo = chance(0.7) ? 0 : -uniform(0, 1000);
    w.hi = pick(kHighs);
    std::size_t style = weighted({3, 1, 1});
    if (style == 1) w.lo = 0;
    std::string range = " in " + std::to_string(w.lo) + ".." + std::to_string(w.hi);
    if (style == 0) {
      ints.push_back(declare(w, "int", Rational(w.lo), Rational(w.hi), range));
    } else if (style == 1) {
      ints.push_back(declare(w, "int+", Rational(0), Rational(w.hi), range));
    } else {
      ints.push_back(declare(w, "int", std::nullopt, std::nullopt, ""));
      row(name(w.name), ">=", num(w.lo));
      row(name(w.name), "<=", num(w.hi));
    }
  }
  int boolean = -1;
  if (chance(0.35)) {
    WideColumn b;
    b.kind = WideColumn::Bool, b.name = "b", b.hi = 1;
    boolean = declare(b, "boolean", Rational(0), Rational(1), "");
  }
  // A continuous column pinned inside a wide box, directly or through another pinned one.
  int pinned = -1;
  if (chance(0.55)) {
    WideColumn z;
    z.kind = WideColumn::Pinned;
    if (assume) {
      // The integer column it follows, in a narrow box.
      WideColumn v;
      v.name = "v", v.hi = uniform(2, 12);
      z.of = declare(v, "int", Rational(0), Rational(v.hi), " in 0.." + std::to_string(v.hi));
    } else {
      z.of = pick(ints);
    }
    z.scale = Rational(pick(std::vector<std::int64_t>{1, 1, 1, 2, -1}));
    z.shift = Rational(uniform(-3, 3));
    if (opt.lattice_chains) {
      // Steps of halves, quarters and thirds, offsets of quarters.
      static const std::vector<std::pair<std::int64_t, std::int64_t>> scales = {
          {1, 2}, {3, 2}, {1, 4}, {1, 3}, {2, 3}, {-1, 2}, {1, 1}};
      const auto [p, q] = pick(scales);
      z.scale = Rational(p, q);
      z.shift = Rational(uniform(-12, 12), 4);
    }
    std::int64_t zlo = chance(0.7) ? 0 : -100000, zhi = chance(0.6) ? 200000 : 1000000;
    std::string range = " in " + std::to_string(zlo) + ".." + std::to_string(zhi);
    std::string via = cols[static_cast<std::size_t>(z.of)].name;
    P expr = z.scale == Rational(1) ? name(via) : term(z.scale, via);
    if (z.scale.sign() < 0) expr = z.scale == Rational(-1) ? neg(name(via)) : neg(expr);
    const Rational own = z.shift;  // z == (the column it follows) + own
    if (opt.lattice_chains && chance(0.5)) {
      // c1 == expr, c[k + 1] == c[k] + d[k], z == c[n] + own: the chain's rows from its first
      // column on, from its far end, or in no order at all.
      const std::int64_t n = uniform(3, 12);
      std::vector<std::pair<P, P>> chain;
      Rational along(0);
      std::string prev;
      for (std::int64_t k = 1; k <= n; ++k) {
        WideColumn c = z;
        c.name = "c" + std::to_string(k);
        const Rational d = k == 1 ? Rational(0) : Rational(uniform(-4, 4), 4);
        along = along + d;
        c.shift = along;
        declare(c, "float", Rational(-500000), Rational(500000), " in -500000..500000");
        P rhs = k == 1          ? expr
                : d.sign() == 0 ? name(prev)
                : d.sign() > 0  ? bin(Node::Add, name(prev), num(d))
                                : bin(Node::Sub, name(prev), num(-d));
        chain.emplace_back(name(c.name), rhs);
        prev = c.name;
      }
      std::size_t order = weighted({1, 2, 1});
      if (order == 1) std::reverse(chain.begin(), chain.end());
      if (order == 2) std::shuffle(chain.begin(), chain.end(), rng);
      for (const auto& [left, right] : chain) row(left, "==", right);
      z.shift = own + along;
      expr = name(prev);
    } else if (chance(0.3)) {
      // u == x, then z == u + shift: pinned through two equalities.
      WideColumn u = z;
      u.name = "u", u.scale = z.scale, u.shift = Rational(0);
      declare(u, "float", Rational(-1000000), Rational(2000000), " in -1000000..2000000");
      row(name("u"), "==", expr);
      expr = name("u");
    }
    z.name = "z";
    pinned = declare(z, "float", Rational(zlo), Rational(zhi), range);
    P rhs = own.sign() == 0  ? expr
            : own.sign() > 0 ? bin(Node::Add, expr, num(own))
                             : bin(Node::Sub, expr, num(-own));
    if (chance(0.7))
      row(name("z"), "==", rhs);
    else
      row(bin(Node::Sub, name("z"), paren(expr)), "==", num(own));
  }
  // An integer column open on a side, in logical forms; the objective may pull it that way.
  int open = -1;
  if (chance(0.55)) {
    WideColumn w;
    w.kind = WideColumn::Open;
    w.name = "w";
    bool plus = chance(0.35);
    w.open = plus ? 1 : 0;
    open = declare(w, plus ? "int+" : "int", plus ? std::optional<Rational>(0) : std::nullopt,
                   std::nullopt, "");
  }

  // A point of the model's columns, near the ends of the boxes now and then.
  auto sample = [&] {
    std::vector<Rational> p(m.ctx.columns.size(), Rational(0));
    for (const WideColumn& c : cols) {
      if (c.kind == WideColumn::Int) {
        std::size_t where = weighted({3, 3, 4});
        std::int64_t v = where == 0   ? c.lo + uniform(0, 3)
                         : where == 1 ? c.hi - uniform(0, 3)
                                      : uniform(c.lo, c.hi);
        p[static_cast<std::size_t>(c.col)] = Rational(v);
      } else if (c.kind == WideColumn::Bool) {
        p[static_cast<std::size_t>(c.col)] = Rational(uniform(0, 1));
      } else if (c.kind == WideColumn::Open) {
        std::size_t where = assume ? 0 : weighted({3, 1, c.far ? 1.0 : 0.0});
        std::int64_t v = where == 0   ? uniform(-30, 30)
                         : where == 1 ? 1000000 + uniform(-5, 5)
                                      : c.far + uniform(-5, 5);
        if (c.open == 1 && v < 0) v = -v;
        p[static_cast<std::size_t>(c.col)] = Rational(v);
      }
    }
    for (const WideColumn& c : cols)  // pinned columns follow their column, in order
      if (c.kind == WideColumn::Pinned)
        p[static_cast<std::size_t>(c.col)] =
            c.scale * p[static_cast<std::size_t>(cols[static_cast<std::size_t>(c.of)].col)] +
            c.shift;
    return p;
  };
  auto fine = [&]() -> Rational {
    std::size_t form = weighted({4, 4, 1.5, 1});
    Rational a = form == 0   ? Rational(uniform(10000, 199999), 100000)
                 : form == 1 ? Rational(uniform(100000, 1999999), 1000000)
                 : form == 2 ? Rational(uniform(1, 9), 1000000)
                             : Rational(1);
    return chance(0.25) ? -a : a;
  };
  auto op_pick = [&](bool equal_ok) {
    static const std::vector<std::string> ops = {"<=", ">=", "<", ">", "==", "!="};
    return ops[weighted({3, 3, 2, 2, equal_ok ? 0.7 : 0.0, equal_ok ? 0.5 : 0.0})];
  };
  // The threshold: the value at the point, or a fraction of a step beside it, or a step away.
  auto threshold = [&](const Rational& v, const Rational& step) {
    std::size_t where = weighted({3, 2, 2, 1});
    Rational off = where == 0   ? Rational(0)
                   : where == 1 ? Rational(uniform(1, 9), 1000000)
                   : where == 2 ? step
                                : step * Rational(1, 2);
    return chance(0.5) ? v + off : v - off;
  };
  std::vector<int> numeric = ints;
  if (open >= 0 && !assume) numeric.push_back(open);
  if (pinned >= 0 && !assume) numeric.push_back(pinned);

  // A comparison over the columns, made near a sampled point.
  auto leaf = [&]() -> P {
    std::vector<Rational> p = sample();
    std::size_t form = weighted({3, 2, pinned >= 0 ? 2.5 : 0.0, open >= 0 && !assume ? 2.5 : 0.0, 1,
                                 boolean >= 0 ? 0.7 : 0.0});
    auto value_of = [&](int i) {
      return p[static_cast<std::size_t>(cols[static_cast<std::size_t>(i)].col)];
    };
    const std::string& bname = boolean >= 0 ? cols[static_cast<std::size_t>(boolean)].name : "";
    if (form == 5) return chance(0.7) ? name(bname) : unary_not(name(bname));
    if (form == 2 || form == 3) {
      // The pinned or the open column against a threshold near its value.
      int i = form == 2 ? pinned : open;
      Rational a = chance(0.7)           ? Rational(1)
                   : assume && form == 2 ? Rational(uniform(10000, 199999), 100000)
                                         : fine();
      Rational v = a * value_of(i);
      // One step of a * z is |a * scale| for the pinned column.
      Rational step = a.sign() < 0 ? -a : a;
      if (form == 2) {
        const Rational s = cols[static_cast<std::size_t>(i)].scale;
        step = step * (s.sign() < 0 ? -s : s);
      }
      std::string op = op_pick(true);
      Rational t = threshold(v, step);
      if (assume && form == 2)  // on a lattice point or half a step beside it
        t = v + step * Rational(uniform(-2, 2), 2);
      return cmp(op, linear({{a, cols[static_cast<std::size_t>(i)].name}}), num(t));
    }
    if (form == 4 && ints.size() >= 1) {
      // f * (x + k) op f * (y): the same truth as x + k op y, on a lattice of step f.
      int i = pick(numeric), j = pick(numeric);
      Rational f = fine();
      if (f.sign() < 0) f = -f;
      std::int64_t k = uniform(-3, 3);
      P left = k == 0 ? name(cols[static_cast<std::size_t>(i)].name)
                      : bin(k > 0 ? Node::Add : Node::Sub,
                            name(cols[static_cast<std::size_t>(i)].name), num(k > 0 ? k : -k));
      if (i == j)
        return cmp(op_pick(false), bin(Node::Mul, num(f), paren(left)),
                   num(f * Rational(uniform(-2, 2))));
      return cmp(op_pick(true), bin(Node::Mul, num(f), paren(left)),
                 bin(Node::Mul, num(f), paren(name(cols[static_cast<std::size_t>(j)].name))));
    }
    // Fine decimal coefficients over one to three of the numeric columns.
    std::vector<int> pool = form == 1 ? ints : numeric;
    std::shuffle(pool.begin(), pool.end(), rng);
    pool.resize(std::min<std::size_t>(pool.size(),
                                      form == 1 ? 1 : static_cast<std::size_t>(uniform(1, 3))));
    std::vector<std::pair<Rational, std::string>> terms;
    Rational v = 0, step = 0;
    for (int i : pool) {
      Rational a = fine();
      terms.emplace_back(a, cols[static_cast<std::size_t>(i)].name);
      v += a * value_of(i);
      Rational mag = a.sign() < 0 ? -a : a;
      if (step.is_zero() || mag < step) step = mag;
    }
    return cmp(op_pick(pool.size() == 1), linear(terms), num(threshold(v, step)));
  };
  auto leaf_on = [&](int i) -> P {
    // A comparison on one given column (the open one in the forms that must hold it).
    std::vector<Rational> p = sample();
    Rational v = p[static_cast<std::size_t>(cols[static_cast<std::size_t>(i)].col)];
    return cmp(op_pick(false), name(cols[static_cast<std::size_t>(i)].name),
               num(threshold(v, Rational(1))));
  };

  // The logical forms, one of them on the open column when there is one.
  auto logic = [&](bool on_open) -> P {
    auto first = [&] { return on_open ? leaf_on(open) : leaf(); };
    std::size_t form = weighted({3, 2, 2, boolean >= 0 ? 1.0 : 0.0, 1, 0.6});
    switch (form) {
      case 0: {
        P e = bin(Node::Or, first(), leaf());
        return chance(0.3) ? bin(Node::Or, e, leaf()) : e;
      }
      case 1:
        return chance(0.5) ? implies(first(), leaf()) : implies(leaf(), first());
      case 2: {
        // A count of comparisons against a threshold it can meet.
        std::int64_t n = uniform(2, 3);
        P sum = paren(first());
        for (std::int64_t k = 1; k < n; ++k)
          sum = bin(Node::Add, sum,
                    chance(0.2) ? bin(Node::Mul, num(2), paren(leaf())) : paren(leaf()));
        std::string op = chance(0.7) ? ">=" : "<=";
        return cmp(op, sum, num(uniform(1, n - 1)));
      }
      case 3:
        return cmp("==", name(cols[static_cast<std::size_t>(boolean)].name), paren(first()));
      case 4:
        return bin(Node::Or, paren(bin(Node::And, first(), leaf())), leaf());
      default:
        return bin(Node::Or, unary_not(paren(first())), leaf());
    }
  };

  // Bounding rows on the open column's pulled side put its optimum beyond 10^6.
  int pull = 0;
  if (open >= 0 && chance(0.75)) {
    WideColumn& w = cols[static_cast<std::size_t>(open)];
    pull = w.open == 1 || chance(0.5) ? 1 : -1;
    if (chance(0.5)) {
      std::int64_t far = pick(std::vector<std::int64_t>{1500000, 2500000, 3000000, 1000003});
      w.far = pull * far;
      std::size_t form = weighted({1, 1, 1});
      const std::string& x = cols[static_cast<std::size_t>(pick(ints))].name;
      std::string op = pull > 0 ? "<=" : ">=";
      if (form == 0) row(name("w"), op, num(pull * far));
      if (form == 1) row(bin(Node::Sub, name("w"), name(x)), op, num(pull * far));
      if (form == 2) row(bin(Node::Add, name("w"), name(x)), op, num(pull * far));
    }
  }
  for (std::int64_t k = 0, count = uniform(0, 2); k < count; ++k) {
    // A plain row with fine coefficients that the sampled point meets.
    std::vector<Rational> p = sample();
    std::vector<std::pair<Rational, std::string>> terms;
    Rational v = 0;
    std::vector<int> pool = ints;
    std::shuffle(pool.begin(), pool.end(), rng);
    pool.resize(static_cast<std::size_t>(uniform(1, static_cast<std::int64_t>(pool.size()))));
    for (int i : pool) {
      Rational a = fine();
      terms.emplace_back(a, cols[static_cast<std::size_t>(i)].name);
      v += a * p[static_cast<std::size_t>(cols[static_cast<std::size_t>(i)].col)];
    }
    Rational slack = chance(0.4) ? Rational(0) : Rational(uniform(0, 999999), 1000000);
    if (chance(0.5))
      add_essential_row(linear(terms), "<=", num(v + slack));
    else
      add_essential_row(linear(terms), ">=", num(v - slack));
  }
  for (std::int64_t k = 0, count = uniform(1, 3) + (open >= 0 ? 1 : 0); k < count; ++k) {
    Stmt s;
    s.kind = Stmt::Cond;
    s.cond = logic(open >= 0 && k == 0);
    if (chance(0.15)) s.cond_style = "== true";
    m.stmts.push_back(s);
  }
  if (chance(0.92)) {
    Objective obj;
    obj.maximize = chance(0.5);
    std::vector<std::pair<Rational, std::string>> terms;
    for (const WideColumn& c : cols) {
      if (c.kind == WideColumn::Open) {
        if (pull != 0) {
          Rational k = uniform(1, 3);
          terms.emplace_back(obj.maximize == (pull > 0) ? k : -k, c.name);
        }
        continue;
      }
      if (!chance(0.7)) continue;
      static const std::vector<Rational> kCoefs = {
          1, 2, 3, -1, -2, Rational(1, 2), Rational(-1, 4), Rational(31623, 100000)};
      terms.emplace_back(pick(kCoefs), c.name);
    }
    if (terms.empty())
      terms.emplace_back(Rational(1), cols[static_cast<std::size_t>(ints[0])].name);
    obj.expr = linear(terms);
    for (std::int64_t k = 0, count = chance(0.5) ? uniform(1, 2) : 0; k < count; ++k) {
      static const std::vector<Rational> kWeights = {1, 2, 3, 5, -2, -3, Rational(5, 2)};
      obj.conditions.emplace_back(pick(kWeights), chance(0.7) ? leaf() : logic(false));
    }
    m.objective = obj;
  }
  m.beyond_enumeration = true;
  m.objective_tolerance = 1e-9;
  m.comment = "Random wide logic model.";
  return m;
}

}  // namespace zelmar_random
