#include "sparse_emitter/linear_sum_plan.hpp"

#include <cmath>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>

#include "shared_types/work_stop.hpp"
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

// A node's indices, at most kMaxPlannedDims (a fixed array: read at every term).
struct IndexSpecs {
  IndexSpec at[kMaxPlannedDims];
  std::size_t count = 0;
  void push_back(const IndexSpec& spec) { at[count++] = spec; }
  std::size_t size() const { return count; }
  const IndexSpec& operator[](std::size_t d) const { return at[d]; }
};

struct Node {
  Op op = Op::Const;
  int left = -1;
  int right = -1;
  std::size_t slot = 0;  // LoopVar
  IndexedNamePlan* plan = nullptr;
  const std::string* name = nullptr;
  IndexSpecs dims;
  TermValue constant;  // Const
  // What the first look-up of a Param or Var node learned, for the terms after it (nothing that
  // decides a look-up changes while a plan runs: no column is made, no data changes): a
  // parameter's nested lists and first positions, a variable's only grid and the column count.
  bool learned = false;
  const Value* data = nullptr;
  const std::int64_t* starts = nullptr;
  bool entries_are_columns = false;  // the grid's
  std::size_t grid_first = 0;        // the grid's first entry and (lo, count) per dimension
  std::pair<std::int64_t, std::int64_t> grid_spans[kMaxPlannedDims] = {};
  std::size_t columns = 0;
};

// `to` = `from`, copying only the coefficients in use.
void assign(TermValue& to, const TermValue& from) {
  to.n = from.n;
  for (std::size_t i = 0; i < from.n; ++i) to.c[i] = from.c[i];
  to.value = from.value;
}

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
      const LookupCaches::BuildMemo::PlanDomain& domain = integer_domain(range);
      if (!domain.increasing) increasing_ = false;
      loop_names_.push_back(name.as_str());
      domains_.push_back(domain.values);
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
    const Shape shape = shape_of(root_);
    const std::size_t last = domains_.size() - 1;
    for (;;) {
      poll_stop();
      const bool direct = shape != Shape::General && learned(shape);
      if (direct && !domains_.empty() && !runs_off_ && learned_run(shape, at[last], out)) {
        // The rest of the run of the last iterator is done: on to the next value of the one
        // before.
        at[last] = domains_[last].size() - 1;
      } else if (!direct) {
        TermValue term;
        eval(root_, term);
        for (std::size_t i = 0; i < term.n; ++i) out.coefs.push_back(term.c[i]);
        out.constants.push_back(term.value);
      } else {
        learned_term(shape, out);
      }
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

 public:
  // Whether no column can appear twice among the terms, without looking: a body with one column
  // per term, whose indices name every loop variable once, over domains of increasing integers
  // (different terms index different cells of the variable's grid).
  bool distinct_by_construction() const {
    if (root_ < 0 || !increasing_) return false;
    const Node* var = one_column_node();
    if (!var) return false;
    std::vector<int> uses(domains_.size(), 0);
    for (std::size_t d = 0; d < var->dims.size(); ++d)
      if (var->dims[d].loop) ++uses[var->dims[d].slot];
    for (int u : uses)
      if (u != 1) return false;
    return true;
  }

  // Whether every term's column came from one learned grid whose entries are their columns.
  bool entries_are_columns() const {
    const Node* var = root_ < 0 ? nullptr : one_column_node();
    return var && var->learned && var->entries_are_columns;
  }

 private:
  // The integer domain of `range` under the environment: read once per build for a range that
  // mentions no bound name (a sum in a forall reads the same range at every row).
  const LookupCaches::BuildMemo::PlanDomain& integer_domain(const Value& range) {
    auto& cache = lookup_caches(gen_).build.plan_domains;
    auto found = cache.find(range.identity());
    if (found != cache.end()) return found->second;
    LookupCaches::BuildMemo::PlanDomain computed;
    computed.node = range;
    for (const Value& v : iterator_domain(gen_, range, env_, true)) {
      if (!v.is_int()) throw Decline();
      if (!computed.values.empty() && v.as_int() <= computed.values.back())
        computed.increasing = false;
      computed.values.push_back(v.as_int());
    }
    std::vector<std::string> bound;
    for (const auto& kv : env_.as_dict())
      if (kv.first.is_str()) bound.push_back(kv.first.as_str());
    if (mentions(range, bound)) {
      scratch_.push_back(std::move(computed));
      return scratch_.back();
    }
    return cache.emplace(range.identity(), std::move(computed)).first->second;
  }

  // The Var node of a body with one column per term (a Shape other than General), or null.
  const Node* one_column_node() const {
    const Shape shape = shape_of(root_);
    if (shape == Shape::General) return nullptr;
    const Node& root = nodes_[static_cast<std::size_t>(root_)];
    if (shape == Shape::Var) return &root;
    return &nodes_[static_cast<std::size_t>(shape == Shape::ScaledVar ? root.right : root.left)];
  }

  // The bodies of most sums of a large model: a variable (`x[i]`), a parameter or a constant
  // times a variable (`c[i] * x[i]`, `2 * x[i]`) or a variable times one (`x[i] * c[i]`). Once the
  // first term has taught their nodes what they look up, each term is computed directly, with
  // the operations eval would do.
  enum class Shape : std::uint8_t { General, Var, ScaledVar, VarScaled };

  // The scalar node that scales the column of such a body, or null (a bare variable).
  const Node* scale_node(Shape shape) const {
    if (shape == Shape::Var) return nullptr;
    const Node& root = nodes_[static_cast<std::size_t>(root_)];
    return &nodes_[static_cast<std::size_t>(shape == Shape::ScaledVar ? root.left : root.right)];
  }

  // One term of such a body, column entry `e` and scale `s` (ignored for a bare variable), with
  // the operations eval does: the pair (e, 1.0) times the scalar, from whichever side it stands.
  static void push_term(Shape shape, std::size_t e, double s, PlannedTerms& out) {
    if (shape == Shape::Var) {
      out.coefs.push_back(PlannedTerms::Coef{e, 1.0});
      out.constants.push_back(0.0);
    } else if (shape == Shape::ScaledVar) {
      out.coefs.push_back(PlannedTerms::Coef{e, 1.0 * s});
      out.constants.push_back(s * 0.0);
    } else {
      out.coefs.push_back(PlannedTerms::Coef{e, 1.0 * s});
      out.constants.push_back(0.0 * s);
    }
  }

  bool scalar_node(int k) const {
    const Op op = nodes_[static_cast<std::size_t>(k)].op;
    return op == Op::Param ||
           (op == Op::Const && nodes_[static_cast<std::size_t>(k)].constant.n == 0);
  }

  Shape shape_of(int k) const {
    const Node& n = nodes_[static_cast<std::size_t>(k)];
    if (n.op == Op::Var) return Shape::Var;
    if (n.op != Op::Mul) return Shape::General;
    const Op l = nodes_[static_cast<std::size_t>(n.left)].op;
    const Op r = nodes_[static_cast<std::size_t>(n.right)].op;
    if (r == Op::Var && scalar_node(n.left)) return Shape::ScaledVar;
    if (l == Op::Var && scalar_node(n.right)) return Shape::VarScaled;
    return Shape::General;
  }

  bool learned(Shape shape) const {
    const Node& root = nodes_[static_cast<std::size_t>(root_)];
    if (shape == Shape::Var) return root.learned;
    const Node& l = nodes_[static_cast<std::size_t>(root.left)];
    const Node& r = nodes_[static_cast<std::size_t>(root.right)];
    return (l.op == Op::Const || l.learned) && (r.op == Op::Const || r.learned);
  }

  // A learned scalar node's value (a Const's or the parameter's element).
  double scalar_value(const Node& n) const {
    if (n.op == Op::Const) return n.constant.value;
    std::int64_t index[kMaxPlannedDims];
    index_of(n, index);
    std::optional<double> v = learned_parameter(n, index);
    if (!v) throw Decline();
    return *v;
  }

  // A learned Var node's column entry at `index`, as its grid answers (the grid's revision is the
  // column index's own while the plan runs), or npos.
  static std::size_t learned_entry(const Node& n, const std::int64_t* index) {
    const std::size_t offset = ColumnGrid::offset_of(n.grid_spans, index, n.dims.size());
    if (offset == ColumnGrid::npos) return ColumnGrid::npos;
    const std::size_t e = n.grid_first + offset;
    return e < n.columns ? e : ColumnGrid::npos;
  }

  std::size_t var_entry(const Node& n) const {
    std::int64_t index[kMaxPlannedDims];
    index_of(n, index);
    const std::size_t e = learned_entry(n, index);
    if (e == ColumnGrid::npos) throw Decline();
    return e;
  }

  // One term of a learned one-column body (which look-up fails first does not matter: either
  // declines the plan).
  void learned_term(Shape shape, PlannedTerms& out) const {
    const Node* scale = scale_node(shape);
    const std::size_t e = var_entry(*one_column_node());
    push_term(shape, e, scale ? scalar_value(*scale) : 0.0, out);
  }

  // The run of the last iterator from its value `from` on (the other loop variables held) for a
  // learned one-column body: what does not depend on the last loop variable is worked out once,
  // and each term is push_term's. False, with nothing added, when the body's indices are not
  // laid out for it (the last loop variable twice, or not in a parameter's last index).
  bool learned_run(Shape shape, std::size_t from, PlannedTerms& out) {
    const std::size_t last = domains_.size() - 1;
    const Node* scale = scale_node(shape);
    VarRun column;
    ScalarRun factor;
    if (!column.prepare(*this, *one_column_node(), last) ||
        (scale && !factor.prepare(*this, *scale, last))) {
      runs_off_ = true;  // the layout is the nodes', the same at every run
      return false;
    }
    const std::vector<std::int64_t>& values = domains_[last];
    for (std::size_t i = from; i < values.size(); ++i) {
      const std::size_t e = column.entry(values[i]);
      push_term(shape, e, scale ? factor.value(values[i]) : 0.0, out);
    }
    return true;
  }

  // A learned Var node over one run of the last loop variable (slot `k`): the grid offset of the
  // other indices, and where the last loop variable stands.
  struct VarRun {
    const Node* n = nullptr;
    bool moves = false;      // the node's indices name slot k (once)
    std::int64_t lo = 0;     // of that index's span
    std::int64_t count = 0;  // of that index's span
    std::size_t stride = 0;  // of that index in the grid
    std::size_t fixed = 0;   // the entry of the other indices' offset
    std::size_t held = 0;    // the entry when the node does not move

    bool prepare(const SumPlan& plan, const Node& node, std::size_t k) {
      n = &node;
      std::int64_t index[kMaxPlannedDims];
      plan.index_of(node, index);
      std::size_t moving = 0;
      for (std::size_t d = 0; d < node.dims.size(); ++d)
        if (node.dims[d].loop && node.dims[d].slot == k) ++moving;
      if (moving > 1) return false;
      if (moving == 0) {
        held = plan.var_entry(node);
        return true;
      }
      moves = true;
      std::size_t offset = 0;
      std::size_t scale = 1;
      for (std::size_t d = node.dims.size(); d > 0; --d) {
        const auto [l, c] = node.grid_spans[d - 1];
        if (node.dims[d - 1].loop && node.dims[d - 1].slot == k) {
          lo = l;
          count = c;
          stride = scale;
        } else {
          // Out of the grid here: every term of the run would find no column.
          if (index[d - 1] < l || index[d - 1] - l >= c) throw Decline();
          offset += static_cast<std::size_t>(index[d - 1] - l) * scale;
        }
        scale *= static_cast<std::size_t>(c);
      }
      fixed = node.grid_first + offset;
      return true;
    }
    std::size_t entry(std::int64_t v) const {
      if (!moves) return held;
      if (v < lo || v - lo >= count) throw Decline();
      const std::size_t e = fixed + static_cast<std::size_t>(v - lo) * stride;
      if (e >= n->columns) throw Decline();
      return e;
    }
  };

  // A learned scalar node (a Const, or a parameter whose last index alone may name slot k) over
  // one run of the last loop variable: the row of the parameter's nested lists it reads.
  struct ScalarRun {
    bool moves = false;
    double held = 0.0;
    const std::vector<Value>* row = nullptr;
    std::int64_t start = 0;

    bool prepare(const SumPlan& plan, const Node& node, std::size_t k) {
      if (node.op == Op::Const) {
        held = node.constant.value;
        return true;
      }
      const std::size_t dims = node.dims.size();
      for (std::size_t d = 0; d + 1 < dims; ++d)
        if (node.dims[d].loop && node.dims[d].slot == k) return false;
      if (!(node.dims[dims - 1].loop && node.dims[dims - 1].slot == k)) {
        held = plan.scalar_value(node);
        return true;
      }
      moves = true;
      std::int64_t index[kMaxPlannedDims];
      plan.index_of(node, index);
      const Value* cur = learned_rows(node, index, dims - 1);
      if (!cur || !cur->is_list()) throw Decline();
      row = &cur->items();
      start = node.starts[dims - 1];
      return true;
    }
    double value(std::int64_t v) const {
      if (!moves) return held;
      const std::int64_t offset = v - start;
      if (offset < 0 || offset >= static_cast<std::int64_t>(row->size())) throw Decline();
      const Value& item = (*row)[static_cast<std::size_t>(offset)];
      if (!item.is_number()) throw Decline();
      return item.as_float();
    }
  };

  // What a learned parameter's nested lists hold after the first `depth` indices, as
  // planned_parameter_value walks them; null where the walk leaves the lists.
  static const Value* learned_rows(const Node& n, const std::int64_t* index, std::size_t depth) {
    const Value* cur = n.data;
    for (std::size_t d = 0; d < depth; ++d) {
      if (!cur->is_list()) return nullptr;
      const std::vector<Value>& items = cur->items();
      const std::int64_t offset = index[d] - n.starts[d];
      if (offset < 0 || offset >= static_cast<std::int64_t>(items.size())) return nullptr;
      cur = &items[static_cast<std::size_t>(offset)];
    }
    return cur;
  }

  // A parameter's element after the first look-up.
  static std::optional<double> learned_parameter(const Node& n, const std::int64_t* index) {
    const Value* cur = learned_rows(n, index, n.dims.size());
    if (!cur || !cur->is_number()) return std::nullopt;
    return cur->as_float();
  }

  // Each operation as the evaluator's handler of the node computes it.
  void eval(int k, TermValue& out) {
    Node& n = nodes_[static_cast<std::size_t>(k)];
    switch (n.op) {
      case Op::Const:
        assign(out, n.constant);
        return;
      case Op::LoopVar:
        out.n = 0;
        out.value = static_cast<double>(slots_[n.slot]);
        return;
      case Op::Param: {
        std::int64_t index[kMaxPlannedDims];
        index_of(n, index);
        std::optional<double> v;
        if (n.learned) {
          v = learned_parameter(n, index);
        } else {
          v = planned_parameter_value(gen_, *n.plan, *n.name, index, n.dims.size());
          // A first answer leaves the data and every dimension's first position known.
          if (v) {
            n.learned = true;
            n.data = &n.plan->data;
            n.starts = n.plan->starts.data();
          }
        }
        if (!v) throw Decline();
        out.n = 0;
        out.value = *v;
        return;
      }
      case Op::Var: {
        std::int64_t index[kMaxPlannedDims];
        index_of(n, index);
        std::optional<std::size_t> entry;
        if (n.learned) {
          const std::size_t e = learned_entry(n, index);
          if (e != ColumnGrid::npos) entry = e;
        } else {
          entry = planned_column_entry(gen_, *n.plan, *n.name, index, n.dims.size());
          // With one grid the first answer's grid answers every term (or no one does); its
          // answer was under the current revision, for this many indices.
          if (entry && n.plan->grids.size() == 1) {
            const ColumnGrid& grid = *n.plan->grids.front();
            n.learned = true;
            n.grid_first = grid.first;
            n.entries_are_columns = grid.entries_are_columns;
            for (std::size_t d = 0; d < n.dims.size(); ++d) n.grid_spans[d] = grid.spans[d];
            n.columns = gen_.var_indices.size();
          }
        }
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
          assign(out, r);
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
  bool increasing_ = true;  // every domain in increasing order
  bool runs_off_ = false;   // the body's indices are not laid out for learned_run
  // Domains that depend on bound names, for as long as the plan lives.
  std::deque<LookupCaches::BuildMemo::PlanDomain> scratch_;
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
  bool distinct = false;
  out.entries_are_columns = false;
  try {
    SumPlan plan(gen, env);
    plan.run(sum, out);
    distinct = plan.distinct_by_construction();
    out.entries_are_columns = plan.entries_are_columns();
  } catch (const Decline&) {
    return false;
  } catch (const PyError&) {
    return false;  // the evaluator meets it again in its place
  }
  ++g_plans_taken;
  out.distinct = true;
  if (distinct) return true;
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
