// Random declarations: index sets (ranges, sets of integers, texts and tuples), numeric data
// (inline, from the data file positionally or keyed, computed in the model), decision variables
// with small boxes and decision expressions.
#include <algorithm>
#include <numeric>
#include <stdexcept>

#include "model_gen_internal.hpp"

namespace zelmar_random {

// Builds random index sets, then parameters over them, then statements that bound variables.
// Declarations are recorded twice and must agree: as text in m.mod_decls, with a line in
// m.dat_lines when the value comes from data, and as values in m.ctx, which Evaluator reads to
// compute expressions. Arrays and variables refer to sets by their index in domains, so
// make_domains has to run before make_data can build arrays. The list data holds the declared
// parameters, from which scalar_expr_for picks. Global names are kept apart through taken, while
// float_names lets int_typed decide whether an expression may be declared int.
bool Gen::int_typed(const P& e) const {
  const Node& n = *e;
  switch (n.op) {
    case Node::Num:
      return n.num.is_integer();
    case Node::Text:
    case Node::TupleLit:
      return false;
    case Node::Name:
    case Node::Index:
      // A name counts as integer unless it was put in float_names, so code that declares a float
      // must insert it there; loop variables pass as integers too.
      return !float_names.count(n.text);
    case Node::Field:
    case Node::Cmp:
    case Node::And:
    case Node::Or:
    case Node::Not:
      return true;
    // Division is never integer typed, even when the value is whole: 4 / 2 still makes the result
    // float.
    case Node::Div:
      return false;
    // Only the two branches decide the type; the condition, kids[0], does not matter.
    case Node::Ternary:
      return int_typed(n.kids[1]) && int_typed(n.kids[2]);
    default:
      for (const P& k : n.kids)
        if (!int_typed(k)) return false;
      return true;
  }
}

namespace {

const std::vector<std::string> kSetNames = {"R",     "S",    "I",     "J",     "K",
                                            "Items", "Days", "Nodes", "Slots", "Tasks"};
const std::vector<std::string> kParamNames = {"a", "cap", "w", "cost", "dem", "lim",  "val",
                                              "h", "g",   "f", "m",    "n",   "rate", "need"};
const std::vector<std::string> kTupleNames = {"Item", "Arc", "Job", "Spec"};
// Names a generated Python script might itself use, or Python built-ins: legal model names.
const std::vector<std::string> kPythonNames = {
    "c",    "b",    "A",   "bounds", "sense",       "res",     "len",      "print",  "str",
    "list", "dict", "np",  "math",   "integrality", "results", "solution", "status", "linprog",
    "time", "json", "sys", "os",     "e",           "data",    "result",   "model",  "vars",
    "obj",  "x0",   "set", "type",   "id",          "iter",    "object"};
// Sets have up to 4 elements, and make_domains cuts a shuffled copy of this list to that size, so
// it needs at least 4 distinct entries. The same holds for kKeys.
const std::vector<std::string> kWords = {"red", "blue", "green", "gold", "gray", "pink"};
const std::vector<std::string> kKeys = {"a", "b", "c", "d", "e"};

std::string join(const std::vector<std::string>& items, const std::string& sep) {
  std::string out;
  for (std::size_t i = 0; i < items.size(); ++i) out += (i ? sep : "") + items[i];
  return out;
}

}  // namespace

// An empty name marks a range written in place, so the bounds themselves stand in the text, as in
// 1..3; any other domain is referred to by name.
std::string Domain::dim_text() const {
  return name.empty() ? std::to_string(lo) + ".." + std::to_string(hi) : name;
}

Iter Domain::iter(const std::string& var) const {
  Iter it;
  it.var = var;
  if (name.empty()) {
    it.lo = num(lo);
    it.hi = num(hi);
  } else {
    it.set = name;
  }
  return it;
}

// The methods uniform, chance and weighted and the shuffles all draw from this one generator.
// Adding, removing or reordering a draw therefore changes the rest of the model a given seed
// yields.
Gen::Gen(std::uint64_t seed, const GenOptions& options) : rng(seed), opt(options) {}

// Both ends are included: uniform(0, 2) has a span of 3 and gives 0, 1 or 2. An empty or one-value
// interval returns lo without drawing from rng.
std::int64_t Gen::uniform(std::int64_t lo, std::int64_t hi) {
  if (hi <= lo) return lo;
  std::uint64_t span = static_cast<std::uint64_t>(hi - lo) + 1;
  return lo + static_cast<std::int64_t>(rng() % span);
}

bool Gen::chance(double p) { return static_cast<double>(rng() % 1000000) < p * 1000000.0; }

// Returns an index with probability proportional to its weight, by walking down the list and
// subtracting. With {5, 1.5, 3, 2} the total is 11.5; r = 6 is not below 5, becomes 1, is below
// 1.5, and gives index 1.
std::size_t Gen::weighted(const std::vector<double>& weights) {
  double total = std::accumulate(weights.begin(), weights.end(), 0.0);
  double r = static_cast<double>(rng() % 1000000) / 1000000.0 * total;
  for (std::size_t i = 0; i < weights.size(); ++i) {
    if (r < weights[i]) return i;
    r -= weights[i];
  }
  // Reached when rounding leaves r at or above the last weight, or when no weight is positive.
  // Taking the last positive weight keeps an option of weight 0 from being chosen.
  for (std::size_t i = weights.size(); i-- > 0;)
    if (weights[i] > 0) return i;
  return 0;
}

// Reserves the returned name in taken, so each call gives a new one. Random tries may miss a free
// name in a nearly used-up pool, so after 12 of them the prefix is numbered, as in R1, R2, until
// one is free.
std::string Gen::fresh_name(const std::vector<std::string>& pool, const std::string& prefix) {
  if (opt.python_names && chance(0.12)) {
    for (int tries = 0; tries < 6; ++tries) {
      const std::string& n = pick(kPythonNames);
      if (!taken.count(n)) {
        taken.insert(n);
        return n;
      }
    }
  }
  for (int tries = 0; tries < 12; ++tries) {
    const std::string& n = pick(pool);
    if (!taken.count(n)) {
      taken.insert(n);
      return n;
    }
  }
  for (int k = 1;; ++k) {
    std::string n = prefix + std::to_string(k);
    if (!taken.count(n)) {
      taken.insert(n);
      return n;
    }
  }
}

// Unlike fresh_name this reserves nothing: the name only differs from the globals taken so far and
// from the variables in scope. The caller must push it onto scope before asking for a nested one,
// and separate loops may reuse it.
std::string Gen::fresh_loop_var(const Scope& scope) {
  static const std::vector<std::string> pool = {"i", "j", "k", "l", "p",  "q", "r",
                                                "s", "t", "d", "o", "ii", "jj"};
  auto free = [&](const std::string& n) {
    if (taken.count(n)) return false;
    for (const LoopVar& lv : scope)
      if (lv.name == n) return false;
    return true;
  };
  for (int tries = 0; tries < 20; ++tries) {
    const std::string& n = pick(pool);
    if (free(n)) return n;
  }
  for (int k = 1;; ++k) {
    std::string n = "it" + std::to_string(k);
    if (free(n)) return n;
  }
}

int Gen::add_domain(Domain d, bool declare) {
  // The elements are copied into the context before d is moved from on the next line. Ranges
  // written in place have no name to register, hence declare = false for them.
  if (declare) m.ctx.sets[d.name] = d.elems;
  domains.push_back(std::move(d));
  return static_cast<int>(domains.size()) - 1;
}

void Gen::make_domains() {
  int count = static_cast<int>(uniform(1, 3));
  for (int k = 0; k < count; ++k) {
    Domain d;
    // The weighted index is cast straight to the enum, so the order of the weights must follow the
    // order of Domain::Kind.
    d.kind = static_cast<Domain::Kind>(weighted({5, 1.5, 3, 2}));
    // At least one element is always asked for. Later code reads elems[0] to get the kind of a
    // loop variable, so no domain may be empty.
    std::int64_t size = chance(0.1) ? 4 : uniform(1, 3);
    if (d.kind == Domain::IntRange) {
      d.lo = pick(std::vector<std::int64_t>{1, 1, 1, 0, -1, 2});
      d.hi = d.lo + size - 1;
      for (std::int64_t v = d.lo; v <= d.hi; ++v) d.elems.push_back(Val::number(v));
      std::size_t style = weighted({3, 2, 2, 2});
      if (style == 3) {  // written in place as lo..hi
        // The continue skips the add_domain at the end of the loop, which would add this range a
        // second time and register it under an empty name.
        add_domain(d, false);
        continue;
      }
      d.name = fresh_name(kSetNames, "R");
      if (style == 0) {
        m.mod_decls.push_back("range " + d.name + " = " + std::to_string(d.lo) + ".." +
                              std::to_string(d.hi) + ";");
      } else if (style == 1) {
        // An end taken from data, possibly through a computation.
        std::string n = fresh_name(kParamNames, "n");
        bool dat = chance(0.5);
        // With off = 1 the parameter holds one more than the end and the range subtracts it again:
        // for 1..3, n is 4 and the range reads 1..n - 1.
        std::int64_t off = chance(0.3) ? 1 : 0;
        // Scalars are stored like arrays, with the empty index list as their only key.
        m.ctx.params[n].values[{}] = Val::number(d.hi + off);
        if (dat) {
          m.mod_decls.push_back("int " + n + " = ...;");
          m.dat_lines.push_back(n + " = " + std::to_string(d.hi + off) + ";");
        } else {
          m.mod_decls.push_back("int " + n + " = " + std::to_string(d.hi + off) + ";");
        }
        // Listing the bound in data lets later expressions use it like any other scalar.
        data.push_back(DataDecl{n, {}, true});
        std::string hi = off ? n + " - 1" : n;
        m.mod_decls.push_back("range " + d.name + " = " + std::to_string(d.lo) + ".." + hi + ";");
      } else {
        m.mod_decls.push_back("range " + d.name + " = ...;");
        m.dat_lines.push_back(d.name + " = " + std::to_string(d.lo) + ".." + std::to_string(d.hi) +
                              ";");
      }
    } else if (d.kind == Domain::IntSet) {
      d.name = fresh_name(kSetNames, "K");
      std::size_t style = weighted({2, 2, 1});
      if (style == 2) {
        // A comprehension: the integers of lo..hi with a given remainder.
        // C's remainder: negative integers have negative remainders.
        std::int64_t mod = uniform(2, 3), lo = uniform(-1, 1);
        // The interval covers exactly size full periods of mod, for instance -1..2 for lo = -1,
        // mod = 2, size = 2.
        std::int64_t hi = lo + mod * size - 1;
        // Taking the remainder of a member of lo..hi ensures that at least one element matches.
        // The set can still be smaller than size: in -1..2 with mod 2, remainder 0 gives {0, 2},
        // but -1 gives only {-1}, because 1 mod 2 is 1.
        std::int64_t rem = uniform(lo, hi) % mod;
        for (std::int64_t v = lo; v <= hi; ++v)
          if (v % mod == rem) d.elems.push_back(Val::number(v));
        m.mod_decls.push_back("{int} " + d.name + " = {i | i in " + std::to_string(lo) + ".." +
                              std::to_string(hi) + " : i mod " + std::to_string(mod) +
                              " == " + std::to_string(rem) + "};");
      } else {
        std::vector<std::int64_t> pool = {-2, -1, 0, 1, 2, 3, 4, 5, 7};
        std::shuffle(pool.begin(), pool.end(), rng);
        pool.resize(static_cast<std::size_t>(size));
        // The shuffle and cut choose a random subset; sorting makes the written order and the
        // ascending order the same, so positional array data has one reading.
        std::sort(pool.begin(), pool.end());
        std::vector<std::string> texts;
        for (std::int64_t v : pool) {
          d.elems.push_back(Val::number(v));
          texts.push_back(std::to_string(v));
        }
        std::string lit = "{" + join(texts, ", ") + "}";
        if (style == 0) {
          m.mod_decls.push_back("{int} " + d.name + " = " + lit + ";");
        } else {
          m.mod_decls.push_back("{int} " + d.name + " = ...;");
          m.dat_lines.push_back(d.name + " = " + lit + ";");
        }
      }
    } else if (d.kind == Domain::StrSet) {
      d.name = fresh_name(kSetNames, "S");
      std::vector<std::string> words = kWords;
      // The words stay in shuffled order, and elems follows the order in which they are written.
      // Positional arrays over this set list their values in that order, not alphabetically.
      std::shuffle(words.begin(), words.end(), rng);
      words.resize(static_cast<std::size_t>(size));
      std::vector<std::string> quoted;
      for (const std::string& w : words) {
        d.elems.push_back(Val::str(w));
        quoted.push_back("\"" + w + "\"");
      }
      std::size_t style = weighted({2, 2, 1});
      if (style == 0) {
        m.mod_decls.push_back("{string} " + d.name + " = {" + join(quoted, ", ") + "};");
      } else {
        m.mod_decls.push_back("{string} " + d.name + " = ...;");
        // Style 1 writes quoted texts with commas, style 2 bare words separated by spaces; both
        // stand for the same elements.
        m.dat_lines.push_back(d.name + " = {" +
                              (style == 1 ? join(quoted, ", ") : join(words, " ")) + "};");
      }
    } else {
      std::string tname = fresh_name(kTupleNames, "Tup");
      d.name = fresh_name(kSetNames, "T");
      // A text key and one or two integer fields; field names are unique in the model.
      static const std::vector<std::vector<std::string>> field_sets = {{"nm", "wt", "ht"},
                                                                       {"key", "size", "prio"},
                                                                       {"from", "to", "len2"},
                                                                       {"id2", "cost2", "cap2"}};
      std::vector<std::string> fields = pick(field_sets);
      // A field set already used by an earlier tuple type is replaced by names built from the
      // domain number k, such as f1a and f1b, which no other domain of this loop can produce.
      bool clash = false;
      for (const std::string& f : fields) clash = clash || m.ctx.fields.count(f);
      if (clash)
        fields = {"f" + std::to_string(k) + "a", "f" + std::to_string(k) + "b",
                  "f" + std::to_string(k) + "c"};
      std::size_t nfields = static_cast<std::size_t>(uniform(2, 3));
      // Dropping the last field when nfields is 2 keeps the text key in front, so fields[0] is the
      // string and the rest are integers.
      fields.resize(nfields);
      // Maps each field name to its position in the tuple value, which has to match the order in
      // which items is filled below.
      for (std::size_t f = 0; f < nfields; ++f) m.ctx.fields[fields[f]] = f;
      d.int_fields.assign(fields.begin() + 1, fields.end());
      std::string decl = "tuple " + tname + " {\n  string " + fields[0] + ";\n";
      for (std::size_t f = 1; f < nfields; ++f) decl += "  int " + fields[f] + ";\n";
      m.mod_decls.push_back(decl + "}");
      std::vector<std::string> keys = kKeys;
      std::shuffle(keys.begin(), keys.end(), rng);
      std::vector<std::string> plain, named;
      for (std::int64_t e = 0; e < size; ++e) {
        // Each tuple takes a different key from the shuffled list, so the tuples are distinct even
        // when their integer fields are equal.
        std::vector<Val> items = {Val::str(keys[static_cast<std::size_t>(e)])};
        for (std::size_t f = 1; f < nfields; ++f) items.push_back(Val::number(uniform(-2, 3)));
        Val t = Val::tuple(items);
        d.elems.push_back(t);
        plain.push_back(opl_text(t));
        // Named tuples list their fields in an order drawn anew for each element; every value
        // carries its field name, so the tuple stays the same.
        std::vector<std::size_t> order(nfields);
        std::iota(order.begin(), order.end(), 0);
        std::shuffle(order.begin(), order.end(), rng);
        std::vector<std::string> parts;
        for (std::size_t f : order) parts.push_back(fields[f] + ": " + opl_text(items[f]));
        named.push_back("#<" + join(parts, ", ") + ">#");
      }
      std::size_t style = weighted({2, 2, 1});
      if (style == 0) {
        m.mod_decls.push_back("{" + tname + "} " + d.name + " = {" + join(plain, ", ") + "};");
      } else {
        m.mod_decls.push_back("{" + tname + "} " + d.name + " = ...;");
        m.dat_lines.push_back(d.name + " = {" + join(style == 1 ? plain : named, " ") + "};");
      }
    }
    add_domain(d, true);
  }
}

namespace {

// Positional OPL text of the values of an array over domains, in the domains' order.
std::string positional(const std::vector<Val>& values, const std::vector<std::size_t>& sizes,
                       std::size_t dim, std::size_t& at, bool commas) {
  // The cursor at is shared by all levels of the recursion and advances by one per value, so it
  // must start at 0. Sizes {2, 3} with values 0 to 5 give [[0, 1, 2], [3, 4, 5]]. At least one
  // dimension is required.
  std::vector<std::string> parts;
  for (std::size_t e = 0; e < sizes[dim]; ++e) {
    if (dim + 1 == sizes.size())
      parts.push_back(opl_text(values[at++]));
    else
      parts.push_back(positional(values, sizes, dim + 1, at, commas));
  }
  return "[" + join(parts, commas ? ", " : " ") + "]";
}

std::string dat_key(const Val& v) {
  return v.kind == Val::Text ? v.text : opl_text(v);  // bare words for texts
}

}  // namespace

// Needs at least one dimension and as many values as the product of the domain sizes. The values
// go into the context first and are then written inline, positionally in the data file or keyed
// there.
void Gen::declare_array(const std::string& type, const std::string& name,
                        const std::vector<int>& dims, const std::vector<Val>& values) {
  ParamInfo& info = m.ctx.params[name];
  if (type == "float") float_names.insert(name);
  std::vector<std::size_t> sizes;
  for (int d : dims) {
    info.domains.push_back(domains[d].elems);
    sizes.push_back(domains[d].elems.size());
  }
  // values in row-major order of the domains
  std::vector<std::vector<Val>> keys = {{}};
  // Extends every key by every element, one dimension at a time, so the last index varies fastest:
  // {1, 2} by {red, blue} gives (1, red), (1, blue), (2, red), (2, blue). This is the order
  // positional reads values in.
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
  for (std::size_t i = 0; i < keys.size(); ++i) info.values[keys[i]] = values[i];

  std::vector<std::string> dim_texts;
  for (int d : dims) dim_texts.push_back(domains[d].dim_text());
  // Several dimensions are written either as [A, B] or as [A][B]; a single one looks the same in
  // both forms.
  std::string dims_text = chance(0.2) && dims.size() > 1 ? "[" + join(dim_texts, ", ") + "]"
                                                         : "[" + join(dim_texts, "][") + "]";
  std::size_t at = 0;
  std::size_t style = weighted({2, 2, 2});
  bool over_tuples = false;
  for (int d : dims) over_tuples = over_tuples || domains[d].kind == Domain::TupleSet;
  // Positional data over tuple sets is used only if the option allows it; otherwise the array
  // turns to keyed data. Inline values, style 0, are not affected.
  if (style == 1 && over_tuples && !opt.positional_tuple_data) style = 2;
  if (style == 0) {
    m.mod_decls.push_back(type + " " + name + dims_text + " = " +
                          positional(values, sizes, 0, at, true) + ";");
    return;
  }
  // Now and then the declaration ends without "= ...", but the data line is still written below.
  m.mod_decls.push_back(type + " " + name + dims_text + (chance(0.1) ? ";" : " = ...;"));
  if (style == 1) {
    m.dat_lines.push_back(name + " = " + positional(values, sizes, 0, at, chance(0.7)) + ";");
    return;
  }
  // Keyed, in a shuffled order at every level.
  std::function<std::string(std::size_t, std::vector<Val>)> keyed = [&](std::size_t dim,
                                                                        std::vector<Val> prefix) {
    std::vector<std::string> parts;
    for (const Val& e : domains[dims[dim]].elems) {
      auto k = prefix;
      k.push_back(e);
      // The last level looks the value up by its full key instead of counting positions, so the
      // shuffle below cannot pair a value with the wrong index.
      parts.push_back(dat_key(e) + ": " +
                      (dim + 1 == dims.size() ? opl_text(info.values.at(k)) : keyed(dim + 1, k)));
    }
    std::shuffle(parts.begin(), parts.end(), rng);
    return "#[" + join(parts, ", ") + "]#";
  };
  m.dat_lines.push_back(name + " = " + keyed(0, {}) + ";");
}

// The type is not checked against the value: the caller must pass "float" for a fraction and
// "int+" only for a value that is not negative.
std::string Gen::add_scalar_param(const std::string& type, Rational value, bool from_data) {
  std::string n = fresh_name(kParamNames, "p");
  if (type == "float") float_names.insert(n);
  m.ctx.params[n].values[{}] = Val::number(value);
  if (from_data) {
    m.mod_decls.push_back(type + " " + n + " = ...;");
    m.dat_lines.push_back(n + " = " + value.decimal() + ";");
  } else {
    m.mod_decls.push_back(type + " " + n + " = " + value.decimal() + ";");
  }
  // The flag describes the value, not the declared type, so a float parameter holding 3 still
  // counts as integral.
  data.push_back(DataDecl{n, {}, value.is_integer()});
  return n;
}

// An expression of the given value, through a scalar parameter now and then.
P Gen::scalar_expr_for(Rational value) {
  std::vector<const DataDecl*> scalars;
  for (const DataDecl& d : data)
    if (d.dims.empty() && d.integral) scalars.push_back(&d);
  if (!scalars.empty() && chance(0.35)) {
    const DataDecl* d = pick(scalars);
    // The parameter's known value is corrected by the difference: for value 5, a parameter n of 3
    // gives n + 2, one of 7 gives n - 2 and one of 5 gives n alone. Negating off keeps the literal
    // positive.
    Rational v = m.ctx.params.at(d->name).values.at({}).num;
    Rational off = value - v;
    if (off.is_zero()) return name(d->name);
    if (off.sign() > 0) return bin(Node::Add, name(d->name), num(off));
    return bin(Node::Sub, name(d->name), num(-off));
  }
  return num(value);
}

void Gen::make_data() {
  // Scalars: literal, from data, computed.
  int scalars = static_cast<int>(uniform(0, 2));
  for (int k = 0; k < scalars; ++k) {
    bool frac = opt.fractional && chance(0.2);
    // Fractions are halves from -3 to 3, which may also come out whole; they are declared float in
    // either case.
    Rational v = frac ? Rational(uniform(-6, 6), 2) : Rational(uniform(-3, 4));
    add_scalar_param(
        frac || chance(0.2) ? "float" : (v.sign() >= 0 && chance(0.3) ? "int+" : "int"), v,
        chance(0.5));
  }
  // Arrays over each domain, sometimes two-dimensional.
  for (int d = 0; d < static_cast<int>(domains.size()); ++d) {
    int arrays = static_cast<int>(uniform(0, 2));
    for (int k = 0; k < arrays; ++k) {
      std::vector<int> dims = {d};
      if (chance(0.25))
        dims.push_back(static_cast<int>(uniform(0, static_cast<std::int64_t>(domains.size()) - 1)));
      std::size_t count = 1;
      for (int dd : dims) count *= domains[dd].elems.size();
      bool frac = opt.fractional && chance(0.2);
      std::vector<Val> values;
      for (std::size_t i = 0; i < count; ++i)
        values.push_back(
            Val::number(frac ? Rational(uniform(-6, 6), 2) : Rational(uniform(-3, 3))));
      std::string n = fresh_name(kParamNames, "q");
      declare_array(frac || chance(0.25) ? "float" : "int", n, dims, values);
      data.push_back(DataDecl{n, dims, !frac});
    }
  }
  // Data computed in the model from data declared before.
  int computed = static_cast<int>(uniform(0, 2));
  Evaluator ev(m.ctx);
  for (int k = 0; k < computed; ++k) {
    if (chance(0.5) || domains.empty()) {
      // A scalar: an aggregate or arithmetic of other data.
      Scope scope;
      P e;
      // Forms 0 to 2 are sum, max and min over a domain, 3 is minl or maxl, and 4 is arithmetic.
      // With no domain to run over, the first three fall through to arithmetic.
      std::size_t form = weighted({2, 1, 1, 1, 1});
      int d = domains.empty()
                  ? -1
                  : static_cast<int>(uniform(0, static_cast<std::int64_t>(domains.size()) - 1));
      if (d >= 0 && form <= 2) {
        LoopVar lv{fresh_loop_var(scope), d, domains[d].elems, domains[d].elems[0].kind};
        // The loop variable is in scope only while the body is generated; it is removed at once so
        // that nothing outside the aggregate can refer to it.
        scope.push_back(lv);
        P body = gen_coef(scope);
        scope.pop_back();
        Node::Op op = form == 0 ? Node::Sum : form == 1 ? Node::Max : Node::Min;
        e = aggregate(op, {domains[d].iter(lv.name)}, nullptr, body);
      } else if (form == 3) {
        e = call(chance(0.5) ? Node::Minl : Node::Maxl,
                 {gen_coef(scope), gen_coef(scope), num(uniform(-2, 2))});
      } else {
        P a = gen_coef(scope);
        // Integer division and remainder are applied only to integer operands, and the divisor is
        // 2 or -3, never zero. The parentheses make the operator act on the whole of a, not just
        // its last term.
        if (int_typed(a) && chance(0.6))
          e = bin(chance(0.5) ? Node::IDiv : Node::Mod, paren(a), num(chance(0.5) ? 2 : -3));
        else
          e = bin(Node::Add, a, num(uniform(1, 3)));
      }
      Env env;
      // The value is computed before the parameter is named and registered, so the expression
      // cannot refer to the parameter it defines.
      Rational v = ev.data(e, env).num;
      std::string n = fresh_name(kParamNames, "s");
      m.ctx.params[n].values[{}] = Val::number(v);
      // A whole value is not enough for int: the expression itself must be integer typed. One in
      // five such expressions is declared float anyway.
      bool as_int = int_typed(e) && chance(0.8);
      if (!as_int) float_names.insert(n);
      m.mod_decls.push_back(std::string(as_int ? "int " : "float ") + n + " = " + print(e) + ";");
      data.push_back(DataDecl{n, {}, v.is_integer()});
    } else {
      // An array with one expression per index.
      int d = static_cast<int>(uniform(0, static_cast<std::int64_t>(domains.size()) - 1));
      Scope scope;
      LoopVar lv{fresh_loop_var(scope), d, domains[d].elems, domains[d].elems[0].kind};
      scope.push_back(lv);
      P e = gen_coef(scope);
      if (chance(0.5)) e = bin(Node::Add, e, gen_coef(scope));
      ParamInfo info;
      info.domains.push_back(domains[d].elems);
      bool integral = true;
      for (const Val& el : domains[d].elems) {
        Env env;
        // A new environment per element binds the loop variable to that element alone, so the
        // expression is evaluated once for each index.
        env.bound.emplace_back(lv.name, el);
        Val v = ev.data(e, env);
        // One fractional element makes the whole array non-integral and forces the float
        // declaration below.
        integral = integral && v.num.is_integer();
        info.values[{el}] = v;
      }
      std::string n = fresh_name(kParamNames, "t");
      m.ctx.params[n] = info;
      bool as_int = integral && int_typed(e) && chance(0.8);
      if (!as_int) float_names.insert(n);
      m.mod_decls.push_back(std::string(as_int ? "int " : "float ") + n + "[" + lv.name + " in " +
                            domains[d].dim_text() + "] = " + print(e) + ";");
      data.push_back(DataDecl{n, {d}, integral});
    }
  }
}

void Gen::add_essential_bounds(const VarDecl& v, std::optional<Rational> lo,
                               std::optional<Rational> hi) {
  Scope scope;
  std::vector<Iter> iters;
  std::vector<P> idx;
  for (int d : v.dims) {
    std::string lv = fresh_loop_var(scope);
    // Putting each variable in scope before the next is drawn keeps them distinct, even when v has
    // the same domain in two dimensions.
    scope.push_back(LoopVar{lv, d, domains[d].elems, domains[d].elems[0].kind});
    iters.push_back(domains[d].iter(lv));
    idx.push_back(name(lv));
  }
  P ref = v.dims.empty() ? name(v.name) : index_ref(v.name, idx);
  std::vector<Stmt> body;
  // With both bounds present, half the cases use one chained statement, lo <= x <= hi or hi >= x
  // >= lo; otherwise each bound gets its own comparison, with the variable on either side.
  if (lo && hi && chance(0.5)) {
    Stmt s;
    s.kind = Stmt::Chain;
    if (chance(0.7)) {
      s.lo = scalar_expr_for(*lo), s.mid = ref, s.hi = scalar_expr_for(*hi),
      s.op1 = "<=", s.op2 = "<=";
    } else {
      s.lo = scalar_expr_for(*hi), s.mid = ref, s.hi = scalar_expr_for(*lo),
      s.op1 = ">=", s.op2 = ">=";
    }
    body.push_back(s);
  } else {
    if (lo) {
      Stmt l;
      l.kind = Stmt::Compare;
      if (chance(0.5))
        l.lhs = ref, l.op = ">=", l.rhs = scalar_expr_for(*lo);
      else
        l.lhs = scalar_expr_for(*lo), l.op = "<=", l.rhs = ref;
      body.push_back(l);
    }
    if (hi) {
      Stmt h;
      h.kind = Stmt::Compare;
      if (chance(0.7))
        h.lhs = ref, h.op = "<=", h.rhs = scalar_expr_for(*hi);
      else
        h.lhs = scalar_expr_for(*hi), h.op = ">=", h.rhs = ref;
      body.push_back(h);
    }
  }
  if (iters.empty()) {
    // Without loops the statements go to the model one by one, so each carries the essential flag
    // itself; for an indexed variable the flag sits on the enclosing forall.
    for (Stmt& s : body) {
      s.essential = true;
      m.stmts.push_back(s);
    }
    return;
  }
  Stmt f;
  f.kind = Stmt::Forall;
  f.iters = iters;
  f.body = body;
  // Two statements in the body need braces to both belong to the forall; around a single one they
  // are optional and drawn at random.
  f.braces = body.size() > 1 || chance(0.3);
  f.essential = true;
  m.stmts.push_back(f);
}

}  // namespace zelmar_random
