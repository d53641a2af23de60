#include "sparse_emitter/linear_sum_plan.hpp"

#include <cmath>
#include <cstdint>
#include <string>

#include "sparse_emitter/big_blocks.hpp"
#include "sparse_emitter/eval_support.hpp"
#include "sparse_emitter/iteration.hpp"
#include "sparse_emitter/lookup_caches.hpp"
#include "sparse_emitter/sparse_emitter.hpp"

namespace zelmar::sparse_emitter {

namespace {

bool g_plans_on = true;
std::size_t g_plans_taken = 0;

// Thrown inside the plan to give up; never leaves this file.
struct Decline {};

// A term's value as the evaluator's pair holds it: a few coefficients (in map order) and a float.
constexpr std::size_t kMaxTermCoefs = 8;
struct TermValue {
  std::size_t n = 0;
  PlannedTerms::Coef c[kMaxTermCoefs];
  double value = 0.0;
};

enum class Op : std::uint8_t { Const, LoopVar, Param, Var, Add, Sub, Mul, Div, Neg };

// One index of a planned indexed name: an int literal, a loop variable of the sum, or a name
// bound outside the sum (the environment, else the data), read once per evaluation of the sum.
struct IndexSpec {
  bool loop = false;
  std::size_t slot = 0;
  std::int64_t value = 0;
};

struct Node {
  Op op = Op::Const;
  int left = -1;
  int right = -1;
  std::size_t slot = 0;  // LoopVar
  IndexedNamePlan* plan = nullptr;
  const std::string* name = nullptr;
  std::vector<IndexSpec> dims;
  TermValue constant;  // Const
};

bool mentions(const Value& node, const std::vector<std::string>& names) {
  if (const std::string* s = node.if_str()) {
    for (const auto& n : names)
      if (*s == n) return true;
    return false;
  }
  if (node.is_dict()) {
    for (const auto& kv : node.as_dict())
      if (mentions(kv.second, names)) return true;
  } else if (node.is_sequence()) {
    for (const Value& x : node.items())
      if (mentions(x, names)) return true;
  }
  return false;
}

class SumPlan {
 public:
  SumPlan(SciPyCSCCodeGenerator& gen, const Value& env) : gen_(gen), env_(env) {}

  void run(const Value& sum, PlannedTerms& out) {
    if (!sum.is_dict()) throw Decline();
    const Value* iterators = sum.as_dict().find(Value("iterators"));
    if (!iterators || !iterators->is_list()) throw Decline();
    const Value* filter = sum.as_dict().find(Value("index_constraint"));
    if (filter && !filter->is_none()) throw Decline();
    // The iterators: names and integer domains that do not depend on one another.
    for (const Value& it : iterators->items()) {
      if (!it.is_dict()) throw Decline();
      const Value name = it.get("iterator");
      const Value range = it.get("range");
      if (!name.is_str() || !range.is_dict() || mentions(range, loop_names_)) throw Decline();
      std::vector<Value> domain = iterator_domain(gen_, range, env_, true);
      std::vector<std::int64_t> ints;
      ints.reserve(domain.size());
      for (const Value& v : domain) {
        if (!v.is_int()) throw Decline();
        ints.push_back(v.as_int());
      }
      loop_names_.push_back(name.as_str());
      domains_.push_back(std::move(ints));
    }
    for (const auto& d : domains_)
      if (d.empty()) return;  // no term: nothing is read
    const Value* body = sum.as_dict().find(Value("expression"));
    if (!body) throw Decline();
    root_ = compile(*body);

    std::size_t total = 1;
    for (const auto& d : domains_) total *= d.size();
    reserve_more(out.coefs, total);
    reserve_more(out.constants, total);
    slots_.assign(domains_.size(), 0);
    std::vector<std::size_t> at(domains_.size(), 0);
    for (std::size_t k = 0; k < domains_.size(); ++k) slots_[k] = domains_[k][0];
    for (;;) {
      TermValue term;
      eval(root_, term);
      for (std::size_t i = 0; i < term.n; ++i) out.coefs.push_back(term.c[i]);
      out.constants.push_back(term.value);
      // The next combination, the last iterator fastest.
      std::size_t k = domains_.size();
      while (k > 0) {
        --k;
        if (++at[k] < domains_[k].size()) {
          slots_[k] = domains_[k][at[k]];
          break;
        }
        at[k] = 0;
        slots_[k] = domains_[k][0];
        if (k == 0) return;
      }
      if (domains_.empty()) return;
    }
  }

 private:
  // The slot of loop variable `name` (the innermost of that name), or -1.
  int loop_slot(const std::string& name) const {
    for (std::size_t k = loop_names_.size(); k > 0; --k)
      if (loop_names_[k - 1] == name) return static_cast<int>(k - 1);
    return -1;
  }

  // Node types that evaluate to a number or a linear form without making columns: a subtree of
  // these without loop variables may be evaluated once for all terms. Names must be bound, be
  // columns or data, or name parameters or variables (a decision expression is evaluated where
  // it is used); whatever an index holds never makes a column.
  bool arithmetic_only(const Value& node) {
    if (!node.is_dict()) return false;
    const std::string& t = node_type(node);
    if (t == "number") return true;
    if (t == "name" || t == "indexed_name") {
      const Value name = node.get(t == "name" ? "value" : "name");
      if (!name.is_str()) return false;
      if (t == "name" &&
          (env_.as_dict().contains(name) || gen_.var_indices.contains(name.as_str())))
        return true;
      const std::string& decl = node_type(find_decl_fast(gen_, name));
      if (decl.rfind("parameter", 0) == 0 || decl == "dvar" || decl == "dvar_indexed") return true;
      return t == "name" && decl.empty() && gen_.data_dict.as_dict().contains(name);
    }
    if (t == "parenthesized_expression") return arithmetic_only(node.get("expression"));
    if (t == "uminus") return arithmetic_only(node.get("value"));
    if (t == "binop") {
      const Value op = node.get("op");
      if (!is_text(op, "+") && !is_text(op, "-") && !is_text(op, "*") && !is_text(op, "/"))
        return false;
      return arithmetic_only(node.get("left")) && arithmetic_only(node.get("right"));
    }
    return false;
  }

  int add(Node node) {
    nodes_.push_back(std::move(node));
    return static_cast<int>(nodes_.size() - 1);
  }

  int compile(const Value& node) {
    if (!node.is_dict()) throw Decline();
    const std::string& t = node_type(node);
    if (t == "parenthesized_expression") return compile(node.get("expression"));
    if (!mentions(node, loop_names_)) {
      if (!arithmetic_only(node)) throw Decline();
      Node c;
      c.op = Op::Const;
      c.constant = evaluate_whole(node);
      return add(std::move(c));
    }
    if (t == "name") {
      const Value id = node.get("value");
      const int slot = id.is_str() ? loop_slot(id.as_str()) : -1;
      if (slot < 0) throw Decline();
      Node n;
      n.op = Op::LoopVar;
      n.slot = static_cast<std::size_t>(slot);
      return add(std::move(n));
    }
    if (t == "indexed_name") return compile_indexed(node);
    if (t == "uminus") {
      Node n;
      n.op = Op::Neg;
      n.left = compile(node.get("value"));
      return add(std::move(n));
    }
    if (t == "binop") {
      const Value op = node.get("op");
      Node n;
      if (is_text(op, "+"))
        n.op = Op::Add;
      else if (is_text(op, "-"))
        n.op = Op::Sub;
      else if (is_text(op, "*"))
        n.op = Op::Mul;
      else if (is_text(op, "/"))
        n.op = Op::Div;
      else
        throw Decline();
      n.left = compile(node.get("left"));
      n.right = compile(node.get("right"));
      return add(std::move(n));
    }
    throw Decline();
  }

  int compile_indexed(const Value& node) {
    IndexedNamePlan* plan = indexed_name_plan(gen_, node);
    if (!plan || plan->dims.empty() || plan->dims.size() > kMaxPlannedDims ||
        !gen_.data_dict.is_dict())
      throw Decline();
    const Value* name = field_ptr(node, "name");
    if (!name || !name->is_str()) throw Decline();
    Node n;
    n.op = plan->parameter ? Op::Param : Op::Var;
    n.plan = plan;
    n.name = &name->as_str();
    for (const IndexedNamePlan::Dim& dim : plan->dims) {
      IndexSpec spec;
      const Value* v = &dim.value;
      if (!dim.literal) {
        // As the planned look-up reads a name: the loop variable, else the environment, else
        // the data.
        if (!dim.value.is_str()) throw Decline();
        const int slot = loop_slot(dim.value.as_str());
        if (slot >= 0) {
          spec.loop = true;
          spec.slot = static_cast<std::size_t>(slot);
          n.dims.push_back(spec);
          continue;
        }
        v = env_.as_dict().find(dim.value);
        if (!v) v = gen_.data_dict.as_dict().find(dim.value);
        if (!v) throw Decline();
      }
      if (!v->is_int()) throw Decline();
      spec.value = v->as_int();
      n.dims.push_back(spec);
    }
    return add(std::move(n));
  }

  // A subtree without loop variables, through the evaluator once: the same pair every term gets.
  TermValue evaluate_whole(const Value& node) {
    EvalResult r = gen_._eval_expr(node, env_);
    if (!r.value.is_float() || r.coef_dict.size() > kMaxTermCoefs) throw Decline();
    TermValue out;
    out.value = r.value.as_float();
    for (const auto& [column, coef] : r.coef_dict) {
      const std::size_t entry = gen_.var_indices.position(column);
      if (entry == ColumnIndex::npos) throw Decline();
      out.c[out.n++] = PlannedTerms::Coef{entry, coef};
    }
    return out;
  }

  void index_of(const Node& n, std::int64_t* index) const {
    for (std::size_t d = 0; d < n.dims.size(); ++d)
      index[d] = n.dims[d].loop ? slots_[n.dims[d].slot] : n.dims[d].value;
  }

  // Each operation as the evaluator's handler of the node computes it.
  void eval(int k, TermValue& out) {
    const Node& n = nodes_[static_cast<std::size_t>(k)];
    switch (n.op) {
      case Op::Const:
        out = n.constant;
        return;
      case Op::LoopVar:
        out.n = 0;
        out.value = static_cast<double>(slots_[n.slot]);
        return;
      case Op::Param: {
        std::int64_t index[kMaxPlannedDims];
        index_of(n, index);
        std::optional<double> v =
            planned_parameter_value(gen_, *n.plan, *n.name, index, n.dims.size());
        if (!v) throw Decline();
        out.n = 0;
        out.value = *v;
        return;
      }
      case Op::Var: {
        std::int64_t index[kMaxPlannedDims];
        index_of(n, index);
        std::optional<std::size_t> entry =
            planned_column_entry(gen_, *n.plan, *n.name, index, n.dims.size());
        if (!entry) throw Decline();
        out.n = 1;
        out.c[0] = PlannedTerms::Coef{*entry, 1.0};
        out.value = 0.0;
        return;
      }
      case Op::Neg:
        eval(n.left, out);
        for (std::size_t i = 0; i < out.n; ++i) out.c[i].coef = -out.c[i].coef;
        out.value = -out.value;
        return;
      case Op::Add:
      case Op::Sub: {
        TermValue r;
        eval(n.left, out);
        eval(n.right, r);
        const bool add = n.op == Op::Add;
        for (std::size_t j = 0; j < r.n; ++j) {
          std::size_t i = 0;
          while (i < out.n && out.c[i].entry != r.c[j].entry) ++i;
          if (i == out.n) {
            if (out.n == kMaxTermCoefs) throw Decline();
            out.c[out.n++] = PlannedTerms::Coef{r.c[j].entry, 0.0};
          }
          if (add)
            out.c[i].coef += r.c[j].coef;
          else
            out.c[i].coef -= r.c[j].coef;
        }
        out.value = add ? out.value + r.value : out.value - r.value;
        return;
      }
      case Op::Mul: {
        TermValue r;
        eval(n.left, out);
        eval(n.right, r);
        if (out.n > 0 && r.n > 0) throw Decline();  // not linear: the evaluator reports it
        if (out.n > 0) {
          const double rc = r.value;
          for (std::size_t i = 0; i < out.n; ++i) out.c[i].coef = out.c[i].coef * rc;
          out.value = out.value * rc;
        } else if (r.n > 0) {
          const double lc = out.value;
          for (std::size_t i = 0; i < r.n; ++i) r.c[i].coef = r.c[i].coef * lc;
          r.value = lc * r.value;
          out = r;
        } else {
          out.value = out.value * r.value;
        }
        return;
      }
      case Op::Div: {
        TermValue r;
        eval(n.left, out);
        eval(n.right, r);
        if (r.n > 0 || std::fabs(r.value) < 1e-12) throw Decline();
        const double inv = 1.0 / r.value;
        for (std::size_t i = 0; i < out.n; ++i) out.c[i].coef = out.c[i].coef * inv;
        out.value = out.value * inv;
        return;
      }
    }
  }

  SciPyCSCCodeGenerator& gen_;
  const Value& env_;
  std::vector<std::string> loop_names_;
  std::vector<std::vector<std::int64_t>> domains_;
  std::vector<std::int64_t> slots_;
  std::vector<Node> nodes_;
  int root_ = -1;
};

}  // namespace

std::size_t sum_plans_taken() { return g_plans_taken; }

SumPlansOff::SumPlansOff() : previous_(g_plans_on) { g_plans_on = false; }
SumPlansOff::~SumPlansOff() { g_plans_on = previous_; }

bool plan_sum_terms(SciPyCSCCodeGenerator& gen, const Value& sum, const Value& env,
                    PlannedTerms& out) {
  // The plan's look-ups are the evaluator's planned ones, which only exist while a build runs,
  // without the debug log and with the default resolution installed.
  LookupCaches& caches = lookup_caches(gen);
  if (!g_plans_on || caches.build.depth == 0 || debug_on() ||
      !resolves_by_default(gen._resolve_param_value, gen) || !env.is_dict())
    return false;
  out.coefs.clear();
  out.constants.clear();
  try {
    SumPlan(gen, env).run(sum, out);
  } catch (const Decline&) {
    return false;
  } catch (const PyError&) {
    return false;  // the evaluator meets it again in its place
  }
  ++g_plans_taken;
  // Whether a column repeats: one stamp per plan over the column-index entries.
  auto& seen = caches.build.planned_columns_seen;
  const std::uint32_t stamp = ++caches.build.planned_columns_stamp;
  if (stamp == 0) {
    seen.assign(seen.size(), 0);
    caches.build.planned_columns_stamp = 1;
  }
  const std::uint32_t mark = caches.build.planned_columns_stamp;
  if (seen.size() < gen.var_indices.size()) seen.resize(gen.var_indices.size(), 0);
  out.distinct = true;
  for (const auto& c : out.coefs) {
    if (seen[c.entry] == mark) {
      out.distinct = false;
      break;
    }
    seen[c.entry] = mark;
  }
  return true;
}

}  // namespace zelmar::sparse_emitter
