// The count of the script's columns, loop steps and rows (model_size.hpp).
#include "grb_emitter/model_size.hpp"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <set>

#include "shared_types/errors.hpp"
#include "shared_types/pytext.hpp"
#include "shared_types/source_pos.hpp"
#include "shared_types/work_stop.hpp"

namespace zelmar::grb_emitter {

using reach::CannotTell;
using reach::entry;
using reach::type_is;

namespace {

const Value kIterators("iterators");
const Value kFilter("index_constraint");
const Value kConstraint("constraint");
const Value kConstraints("constraints");
const Value kAntecedent("antecedent");
const Value kConsequent("consequent");
const Value kDimensions("dimensions");

// The comparison is made against the top minus b, so the test itself cannot wrap. A sum past the
// top stays there instead of coming back as a small count that a limit would let through.
std::uint64_t plus(std::uint64_t a, std::uint64_t b) {
  return a > std::numeric_limits<std::uint64_t>::max() - b
             ? std::numeric_limits<std::uint64_t>::max()
             : a + b;
}

// Every name the subtree reads (loop variables among them).
void names_in(const Value& node, std::set<std::string>& out) {
  if (node.is_sequence()) {
    for (const Value& child : node.items()) names_in(child, out);
    return;
  }
  if (!node.is_dict()) return;
  if (const Value* name = reach::variable_name(node); name && name->is_str())
    out.insert(name->as_str());
  for (const auto& [key, child] : node.as_dict())
    if (child.is_dict() || child.is_sequence()) names_in(child, out);
}

// The entry `key` of a node, or null when it has none (or none).
const Value* optional_entry(const Value& node, const Value& key) {
  const Value* found = node.as_dict().find(key);
  return found && !found->is_none() ? found : nullptr;
}

}  // namespace

ModelSize::ModelSize(const sizes::SizeLimits& limits, reach::Model& model, BoundText bound_text)
    : limits_(limits), model_(model), eval_(model), bound_text_(std::move(bound_text)) {}

// ---- Columns ----

void ModelSize::declaration(const Value& decl) {
  if (type_is(decl, "dvar")) {
    columns_ = plus(columns_, 1);
    return;
  }
  const Value dims = decl.get("dimensions");
  // An indexed declaration without a list of dimensions adds nothing to the columns.
  if (!dims.is_sequence() || dims.size() == 0) return;
  std::uint64_t total = 1;
  std::string shape;
  forget_nodes();
  // The columns are the product of the dimension sizes, so 3 by 4 adds 12. A dimension that cannot
  // be worked out, or an empty one, leaves by a return and columns_ stays as it was.
  try {
    for (std::size_t k = 0; k < dims.size(); ++k) {
      const Value& dim = dims[k];
      std::uint64_t n = 0;
      if (type_is(dim, "named_set_dimension")) {
        const reach::ElementSet* set = model_.set(dim.get("name"));
        if (!set) return;
        n = set->items.size();
      } else if (type_is(dim, "range_index") ||
                 (type_is(dim, "named_range_dimension") && dim.has("start") && dim.has("end"))) {
        const std::int64_t lo = whole(dim.at("start"));
        const std::int64_t hi = whole(dim.at("end"));
        // The difference is taken unsigned because hi - lo can overflow as a signed number. With
        // lo = -2 and hi = 3 the result is 6, both ends included.
        n = hi < lo ? 0 : static_cast<std::uint64_t>(hi) - static_cast<std::uint64_t>(lo) + 1;
      } else if (type_is(dim, "named_range_dimension")) {
        const std::optional<reach::Span> r = model_.range(dim.get("name"));
        if (!r) return;
        n = r->empty() ? 0
                       : static_cast<std::uint64_t>(r->hi) - static_cast<std::uint64_t>(r->lo) + 1;
      } else {
        return;
      }
      if (n == 0) return;
      total = sizes::saturating_times(total, n);
      shape += (k ? " x " : "") + std::to_string(n);
    }
  } catch (const CannotTell&) {
    return;
  } catch (const PyError&) {
    return;  // a bound the data section refuses with its own message
  }
  if (dims.size() == 1 && type_is(dims[0], "named_set_dimension"))
    shape = "one per element of " + py_str(dims[0].get("name"));
  // This check takes the columns so far and the new ones separately, so it has to come before
  // columns_ is raised. It stands outside the try, so the handlers above cannot swallow a refusal.
  sizes::check_new_columns(limits_, columns_, total, decl, shape);
  columns_ = plus(columns_, total);
}

// ---- Statements ----

void ModelSize::forget_nodes() {
  // These tables are keyed by the address of a node's dict, so an entry means something only while
  // that tree lives. The answers in gating_ also depend on upper_, so those of the bounding pass
  // must be gone before a statement is counted exactly.
  gating_.clear();
  loops_inside_.clear();
  over_data_.clear();
  variable_terms_.clear();
  eval_.forget_nodes();
}

// Counts the whole model once with every filter taken as true, which is cheap because filters need
// no walk of their own. If even that stays within the limits, objective() and constraint() return
// at once; otherwise they count exactly. It has to run before those two, and after the
// declarations, because the build check weighs columns_ as well.
void ModelSize::plan(const Value& objective, const Value& constraints) {
  const std::uint64_t steps = steps_, rows = rows_, terms = terms_;
  upper_ = true;
  bool fits = true;
  try {
    forget_nodes();
    try {
      expression(objective.get("expression"));
    } catch (const CannotTell&) {
    }
    // The objective's terms are taken out again here too, also when its count was given up
    // halfway.
    terms_ = terms;
    if (constraints.is_sequence()) {
      for (const Value& node : constraints.items()) {
        // Each statement has its own try, so one that cannot be worked out does not stop the
        // bounding of those after it.
        forget_nodes();
        try {
          statement(node);
        } catch (const CannotTell&) {
        }
      }
    }
  } catch (const SemanticError&) {
    fits = false;  // counted again, statement by statement, where the filters decide
  }
  upper_ = false;
  // The bounding pass leaves only its verdict behind. Without this reset, the exact count would
  // start on top of the bound.
  steps_ = steps;
  rows_ = rows;
  terms_ = terms;
  each_statement_ = !fits;
}

void ModelSize::objective(const Value& node) {
  if (!each_statement_) return;
  context_ = "the objective";
  forget_nodes();
  // The objective's coefficients belong to its columns: its loop steps count, its terms are no
  // nonzeros of the rows.
  const std::uint64_t terms = terms_;
  try {
    lowering_node(node, [&] { expression(node.get("expression")); });
  } catch (const CannotTell&) {
    // A domain that cannot be worked out here: the objective is left uncounted.
  }
  terms_ = terms;
  context_.clear();
}

// The position and the node give the context that the limit checks receive while this statement is
// counted.
void ModelSize::constraint(const Value& node, std::size_t position) {
  if (!each_statement_) return;
  context_ = sizes::describe_constraint(node, position, bound_text_);
  forget_nodes();
  try {
    lowering_node(node, [&] { statement(node); });
  } catch (const CannotTell&) {
    // A domain that cannot be worked out here: the statement is left uncounted.
  }
  context_.clear();
}

// Adds the rows, steps and terms of one constraint under the loop variables bound at the moment. A
// node of another type raises CannotTell, which ends the count of the whole top-level statement;
// what was added before that stays in the totals.
void ModelSize::statement(const Value& node) {
  if (!node.is_dict()) throw CannotTell{};
  if (type_is(node, "forall_constraint")) {
    loop(loop_of(node, true));
    return;
  }
  if (type_is(node, "implication_constraint")) {
    const Value& antecedent = entry(node, kAntecedent);
    const Value& consequent = entry(node, kConsequent);
    if (over_data(antecedent)) {
      // The script states the consequent only where the antecedent, over data, holds.
      expression(antecedent);
      // Once filter_unknown_ is set, holds() answers true without evaluating. The flag is cleared
      // for the antecedent and put back afterwards, so an undecidable antecedent does not switch
      // off the enclosing loop's filter, nor the other way round.
      const bool saved = filter_unknown_;
      filter_unknown_ = false;
      const bool reached = holds(antecedent);
      filter_unknown_ = saved;
      if (!reached) return;
      if (type_is(consequent, "constraint") || type_is(consequent, "implication_constraint")) {
        statement(consequent);
      } else {
        // A consequent that is neither a constraint nor an implication counts as a single row with
        // the terms of its expression.
        add_row();
        expression(consequent);
      }
      return;
    }
    // With a decision variable in the antecedent, the script cannot decide the implication while
    // it runs, so it counts as one row carrying the terms of both sides.
    add_row();
    expression(antecedent);
    expression(consequent);
    return;
  }
  if (type_is(node, "constraint")) {
    add_row();
    expression(node.get("left"));
    expression(node.get("right"));
    return;
  }
  throw CannotTell{};
}

void ModelSize::expression(const Value& node) {
  if (node.is_sequence()) {
    for (const Value& child : node.items()) expression(child);
    return;
  }
  if (!node.is_dict()) return;
  // A subtree without loops costs the same wherever it stands, so its remembered number of terms
  // is added in one go. Only subtrees that hold a sum are descended into.
  if (!holds_loops(node)) {
    terms_ = plus(terms_, variable_terms(node));
    return;
  }
  if (type_is(node, "sum")) {
    loop(loop_of(node, false));
    return;
  }
  for (const auto& [key, child] : node.as_dict())
    if (child.is_dict() || child.is_sequence()) expression(child);
}

// ---- Loops ----

ModelSize::Loop ModelSize::loop_of(const Value& node, bool forall) {
  // The Loop holds pointers into the node's tree rather than copies, so the tree has to outlive
  // it.
  Loop l;
  l.node = &node;
  l.forall = forall;
  const Value& its = entry(node, kIterators);
  if (!its.is_sequence()) throw CannotTell{};
  for (const Value& it : its.items()) l.iterators.push_back(&it);
  l.filter = optional_entry(node, kFilter);
  return l;
}

// Counts one visit of the body. A sum's body is an expression and a forall's is made of
// statements, so only the latter adds rows.
void ModelSize::body(const Loop& l) {
  if (!l.forall) {
    expression(l.node->get("expression"));
    return;
  }
  if (const Value* one = optional_entry(*l.node, kConstraint)) statement(*one);
  if (const Value* many = optional_entry(*l.node, kConstraints)) {
    if (!many->is_sequence()) throw CannotTell{};
    for (const Value& child : many->items()) statement(child);
  }
}

// Tells whether the count of this part can differ between the points of a loop over these
// iterators. It can when one of the loop's names is among the gating names of the part.
bool ModelSize::gated_by(const Value& node, const std::vector<const Value*>& iterators) {
  auto gated = [&](const Value& part) {
    if (!part.is_dict()) return false;
    const std::vector<std::string>& names = gating_names(part);
    for (const Value* it : iterators) {
      const Value& name = entry(*it, reach::keys::kIterator);
      // The binary search relies on gating_names() returning its names sorted, which it does by
      // copying them out of a std::set.
      if (name.is_str() && std::binary_search(names.begin(), names.end(), name.as_str()))
        return true;
    }
    return false;
  };
  if (node.is_sequence()) {
    for (const Value& child : node.items())
      if (gated(child)) return true;
    return false;
  }
  return gated(node);
}

// Counts a loop in one of two ways. If the body costs the same at every point, it is counted once
// and multiplied by repeat(): a forall over 1..1000 whose body is one row of 3 terms adds 1000
// steps, 1000 rows and 3000 terms. Otherwise combinations() visits the points one by one.
void ModelSize::loop(const Loop& l) {
  const bool saved_unknown = filter_unknown_;
  // Whether a filter can be evaluated is a question for each loop, so the flag starts clear here,
  // and the destructor puts the outer loop's answer back even when an exception passes.
  filter_unknown_ = false;
  struct Restore {
    bool& flag;
    bool saved;
    ~Restore() { flag = saved; }
  } restore{filter_unknown_, saved_unknown};

  // The domains, when none depends on an earlier iterator of the same loop: their product is
  // counted before any point is visited.
  std::vector<Domain> domains;
  std::set<std::string> earlier;
  for (const Value* it : l.iterators) {
    const Value& range = entry(*it, reach::keys::kRange);
    // A range that reads an earlier variable has no fixed size, so no product exists and
    // combinations() counts the steps itself. For i in 1..3 and j in i+1..3 it finds 2 + 1 + 0 = 3
    // points.
    if (!earlier.empty()) {
      std::set<std::string> read;
      names_in(range, read);
      for (const std::string& name : read) {
        if (earlier.count(name)) {
          combinations(l, 0, false);
          return;
        }
      }
    }
    domains.push_back(domain(range));
    const Value& name = entry(*it, reach::keys::kIterator);
    if (name.is_str()) earlier.insert(name.as_str());
  }
  std::uint64_t product = 1;
  for (const Domain& d : domains) {
    if (!l.forall && d.is_range) sizes::check_range(limits_, steps_, d.count, d.lo, d.hi, context_);
    product = sizes::saturating_times(product, d.count);
  }
  // Every point is a step, including those the filter later drops. Adding the product first lets
  // an oversized loop be refused before any of its points is visited.
  add_steps(product);
  if (product == 0) return;

  // Set when the body's count depends on the point. With a sum over j in 1..i inside a forall over
  // i, the inner loop takes 1, 2, 3 steps and so on, so one count times the points would be wrong.
  bool inner_gated = false;
  if (l.forall) {
    for (const Value& key : {kConstraint, kConstraints})
      if (const Value* part = optional_entry(*l.node, key))
        inner_gated = inner_gated || gated_by(*part, l.iterators);
  } else {
    inner_gated = gated_by(l.node->get("expression"), l.iterators);
  }
  // Bounding the model, the filter is visited at every point, the loops inside it too.
  if (upper_ && l.filter) inner_gated = inner_gated || gated_by(*l.filter, l.iterators);
  // A filter with loops of its own costs steps at each point, which the walk further down does not
  // count, so that case goes to combinations() too. The last argument says that the product is
  // already in steps_.
  if (inner_gated || (!upper_ && l.filter && holds_loops(*l.filter))) {
    combinations(l, 0, true);
    return;
  }
  // The body is the same at every point it reaches: counted once, then times the points.
  const std::uint64_t steps = steps_, rows = rows_, terms = terms_;
  if (upper_ && l.filter) expression(*l.filter);
  body(l);
  const std::uint64_t more_steps = steps_ - steps, more_rows = rows_ - rows,
                      more_terms = terms_ - terms;
  // The single count is taken back out, because repeat() adds the same amounts times the number of
  // visits, starting from these totals.
  steps_ = steps;
  rows_ = rows;
  terms_ = terms;
  // With nothing to multiply, the walk over the filter's points is spared.
  if (more_steps == 0 && more_rows == 0 && more_terms == 0) return;
  std::uint64_t reached = product;
  // Only points that pass the filter reach the body. For i and j in 1..3 with the filter i < j,
  // the 9 steps are already counted and reached becomes 3.
  if (l.filter && !upper_) {
    reached = 0;
    // Walk the points alone, counting those the filter lets through.
    std::function<void(std::size_t)> walk = [&](std::size_t k) {
      if (k == l.iterators.size()) {
        if (holds(*l.filter)) ++reached;
        return;
      }
      const Value& name = entry(*l.iterators[k], reach::keys::kIterator);
      if (!name.is_str()) throw CannotTell{};
      each(entry(*l.iterators[k], reach::keys::kRange), name.as_str(), [&] { walk(k + 1); });
    };
    walk(0);
  }
  repeat(more_steps, more_rows, more_terms, reached);
}

void ModelSize::repeat(std::uint64_t steps, std::uint64_t rows, std::uint64_t terms,
                       std::uint64_t times) {
  const std::uint64_t steps0 = steps_, rows0 = rows_, terms0 = terms_;
  // The counts after k of the visits; whether they are over a limit.
  auto after = [&](std::uint64_t k) {
    steps_ = plus(steps0, sizes::saturating_times(steps, k));
    rows_ = plus(rows0, sizes::saturating_times(rows, k));
    terms_ = plus(terms0, sizes::saturating_times(terms, k));
  };
  // Besides answering, this leaves the counters at their values after k visits. The early return
  // below depends on that: the probe with the full number of visits has already stored the final
  // totals.
  auto over = [&](std::uint64_t k) {
    after(k);
    try {
      // Adding zero steps runs the step check on the total as it stands.
      add_steps(0);
      check_build();
    } catch (const SemanticError&) {
      return true;
    }
    return false;
  };
  if (!over(times)) return;
  // Refused as the visits would meet the limit one by one: at the first that is over it.
  std::uint64_t lo = 0, hi = times;  // over(hi), not over(lo)
  // The counts only grow with the number of visits, so the first one over a limit can be found by
  // halving. From zero, with 2 rows a visit and a limit of 10 rows, the search ends at visit 6
  // with 12 rows.
  while (hi - lo > 1) {
    const std::uint64_t mid = lo + (hi - lo) / 2;
    (over(mid) ? hi : lo) = mid;
  }
  // The last probe may have been at another visit, so the counters are set to the refused one
  // again before the checks are left to throw.
  after(hi);
  add_steps(0);
  check_build();
}

// Binds the iterators from k on, one level of recursion for each, and counts the filter and body
// at every full combination. When counted is false, the caller has not added the steps, so each
// combination adds its own.
void ModelSize::combinations(const Loop& l, std::size_t k, bool counted) {
  if (k == l.iterators.size()) {
    if (!counted) add_steps(1);
    if (l.filter) {
      // The filter's own loops run whether or not it lets the point through, so they are counted
      // before its answer is used.
      expression(*l.filter);
      if (!holds(*l.filter)) return;
    }
    body(l);
    return;
  }
  const Value& it = *l.iterators[k];
  const Value& name = entry(it, reach::keys::kIterator);
  if (!name.is_str()) throw CannotTell{};
  const Value& range = entry(it, reach::keys::kRange);
  // A dependent range has known bounds only now that the earlier variables are bound, so its size
  // is checked here, once for each combination of them.
  if (!counted) {
    const Domain d = domain(range);
    if (d.is_range) sizes::check_range(limits_, steps_, d.count, d.lo, d.hi, context_);
  }
  each(range, name.as_str(), [&] { combinations(l, k + 1, counted); });
}

template <class F>
void ModelSize::each(const Value& range, const std::string& name, F&& f) {
  // The domain is worked out before the name is bound, so a range sees only the variables outside
  // its own iterator.
  const Domain d = domain(range);
  auto at = [&](const Value& v) {
    // A walk of a loop whose filter reads its own values can take millions of steps.
    poll_stop();
    // Each bind is matched by an unbind, also when f throws. CannotTell passes through here and is
    // caught further out, and the next statement is evaluated with the same eval_, which must not
    // keep a leftover variable.
    eval_.bind(name, v);
    try {
      f();
    } catch (...) {
      eval_.unbind();
      throw;
    }
    eval_.unbind();
  };
  if (d.set) {
    for (const Value& v : d.set->items) at(v);
    return;
  }
  // The loop below visits d.lo before it tests for the end, so an empty range has to leave here.
  if (d.count == 0) return;
  for (std::int64_t i = d.lo;; ++i) {
    at(Value(i));
    if (i == d.hi) return;  // no step past INT64_MAX
  }
}

ModelSize::Domain ModelSize::domain(const Value& range) {
  Domain d;
  if (type_is(range, "range_specifier")) {
    d.is_range = true;
    d.lo = whole(entry(range, reach::keys::kStart));
    d.hi = whole(entry(range, reach::keys::kEnd));
    d.count =
        d.hi < d.lo ? 0 : static_cast<std::uint64_t>(d.hi) - static_cast<std::uint64_t>(d.lo) + 1;
    return d;
  }
  const Value name = range.is_dict() ? range.get("name") : Value();
  const bool named_range = type_is(range, "named_range");
  // A named range is looked up as a range first and then as a set, the same order in which
  // loop_domain_text() writes it into the script.
  if (named_range) {
    if (std::optional<reach::Span> r = model_.range(name)) {
      d.is_range = true;
      d.lo = r->lo;
      d.hi = r->hi;
      d.count = r->empty()
                    ? 0
                    : static_cast<std::uint64_t>(r->hi) - static_cast<std::uint64_t>(r->lo) + 1;
      return d;
    }
  }
  if (named_range || type_is(range, "named_set") || type_is(range, "named_set_dimension")) {
    if (const reach::ElementSet* s = model_.set(name)) {
      d.count = s->items.size();
      // Points at the model's own element set, which each() walks in its stored order.
      d.set = s;
      return d;
    }
  }
  throw CannotTell{};
}

Value ModelSize::evaluate(const Value& node) {
  try {
    return eval_.eval(node);
  } catch (const PyError&) {
    // A value that cannot be computed here only leaves the statement uncounted; the error does not
    // end the generation.
    throw CannotTell{};
  }
}

std::int64_t ModelSize::whole(const Value& node) {
  const Value v = evaluate(node);
  if (v.is_int() || v.is_bool()) return v.as_int();
  if (v.is_float()) {
    const double f = v.as_float();
    // A float is taken only when it is a whole number, so 3.0 gives 3 and 3.5 gives CannotTell.
    // The bound lies just below 2^63, about 9.223e18, which keeps the cast within the range of
    // int64.
    if (std::isfinite(f) && f == std::floor(f) && std::fabs(f) < 9.2e18)
      return static_cast<std::int64_t>(f);
  }
  throw CannotTell{};
}

// Answers true in every doubtful case, so a point that cannot be decided is counted rather than
// dropped. A PyError leaves filter_unknown_ alone, and the next point is evaluated again.
bool ModelSize::holds(const Value& condition) {
  if (upper_ || filter_unknown_) return true;
  try {
    return eval_.eval(condition).truthy();
  } catch (const CannotTell&) {
    filter_unknown_ = true;  // the same form at every point: counted as reached everywhere
  } catch (const PyError&) {
    // A read the reach check or the script refuses with its own message.
  }
  return true;
}

// True when no decision variable is read anywhere in the subtree, so that the script can evaluate
// it while it runs. Plain values and empty lists count as data.
bool ModelSize::over_data(const Value& node) {
  if (node.is_sequence()) {
    for (const Value& child : node.items())
      if (!over_data(child)) return false;
    return true;
  }
  if (!node.is_dict()) return true;
  auto found = over_data_.find(&node.as_dict());
  if (found != over_data_.end()) return found->second;
  bool data = true;
  if (type_is(node, "name") && model_.is_variable(node.get("value"))) data = false;
  if (type_is(node, "indexed_name") && model_.is_variable(node.get("name"))) data = false;
  if (data)
    for (const auto& [key, child] : node.as_dict())
      if ((child.is_dict() || child.is_sequence()) && !over_data(child)) {
        data = false;
        break;
      }
  over_data_.emplace(&node.as_dict(), data);
  return data;
}

// Collects the names whose values can change the count of this subtree: those read by the ranges
// of its loops, by the filters that matter and by antecedents over data. The variables of inner
// loops are not taken out, so an outer loop that reuses such a name is simply counted point by
// point.
const std::vector<std::string>& ModelSize::gating_names(const Value& node) {
  auto found = gating_.find(&node.as_dict());
  if (found != gating_.end()) return found->second;
  std::set<std::string> names;
  const bool loop = type_is(node, "forall_constraint") || type_is(node, "sum");
  if (loop) {
    const Value its = node.get("iterators");
    if (its.is_sequence())
      for (const Value& it : its.items())
        if (it.is_dict()) names_in(it.get("range"), names);
    // A sum's filter decides nothing of its count unless its terms hold decision variables or
    // loops of their own; bounding the model, no filter decides anything.
    const Value term = node.get("expression");
    const bool counts_filter = !upper_ && (type_is(node, "forall_constraint") ||
                                           holds_loops(term) || variable_terms(term) > 0);
    if (const Value* filter = optional_entry(node, kFilter); filter && counts_filter)
      names_in(*filter, names);
  }
  // Such an implication states its consequent only at some points, so its rows depend on what the
  // antecedent reads. In the bounding pass it is taken to hold everywhere and gates nothing.
  if (!upper_ && type_is(node, "implication_constraint") && over_data(node.get("antecedent")))
    names_in(node.get("antecedent"), names);
  for (const auto& [key, child] : node.as_dict()) {
    // The ranges have already given every name they read, more than their gating names, so the
    // iterators are not descended into again.
    if (loop && key == kIterators) continue;
    auto add = [&](const Value& part) {
      if (!part.is_dict()) return;
      for (const std::string& n : gating_names(part)) names.insert(n);
    };
    if (child.is_sequence()) {
      for (const Value& c : child.items()) add(c);
    } else {
      add(child);
    }
  }
  return gating_.emplace(&node.as_dict(), std::vector<std::string>(names.begin(), names.end()))
      .first->second;
}

bool ModelSize::holds_loops(const Value& node) {
  if (node.is_sequence()) {
    for (const Value& child : node.items())
      if (holds_loops(child)) return true;
    return false;
  }
  if (!node.is_dict()) return false;
  auto found = loops_inside_.find(&node.as_dict());
  if (found != loops_inside_.end()) return found->second;
  // A node that is itself a loop settles the answer, and its children need no visit.
  bool loops = type_is(node, "sum") || type_is(node, "forall_constraint");
  if (!loops)
    for (const auto& [key, child] : node.as_dict())
      if ((child.is_dict() || child.is_sequence()) && holds_loops(child)) {
        loops = true;
        break;
      }
  loops_inside_.emplace(&node.as_dict(), loops);
  return loops;
}

// Counts each mention of a decision variable as written, without merging repeats and without
// multiplying by any loop. An expression such as 2*x + y[i] - x gives 3; the loops around it do
// the multiplying.
std::uint64_t ModelSize::variable_terms(const Value& node) {
  if (node.is_sequence()) {
    std::uint64_t n = 0;
    for (const Value& child : node.items()) n = plus(n, variable_terms(child));
    return n;
  }
  if (!node.is_dict()) return 0;
  auto found = variable_terms_.find(&node.as_dict());
  if (found != variable_terms_.end()) return found->second;
  std::uint64_t n = 0;
  if ((type_is(node, "name") && model_.is_variable(node.get("value"))) ||
      (type_is(node, "indexed_name") && model_.is_variable(node.get("name"))))
    n = 1;
  for (const auto& [key, child] : node.as_dict())
    if (child.is_dict() || child.is_sequence()) n = plus(n, variable_terms(child));
  variable_terms_.emplace(&node.as_dict(), n);
  return n;
}

// ---- Counts ----

void ModelSize::add_steps(std::uint64_t steps) {
  // The total is raised before the check, so a refusal sees the count that includes these steps.
  steps_ = plus(steps_, steps);
  sizes::check_steps(limits_, steps_, context_);
}

void ModelSize::add_row() {
  rows_ = plus(rows_, 1);
  check_build();
}

// Rows, columns and terms are weighed together. The terms that expression() adds are not checked
// at that moment but at the next add_row() or repeat().
void ModelSize::check_build() { sizes::check_build(limits_, rows_, columns_, terms_, context_); }

}  // namespace zelmar::grb_emitter
