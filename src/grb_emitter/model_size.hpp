// The size of what the Gurobi script builds, counted while the script is generated and before
// any of it runs: the columns of each declared decision variable, and for each statement (the
// objective, each constraint) the combinations its loops visit (forall blocks and sums), the rows
// it states and the decision variables its rows read (their nonzeros), against the limits the
// default back end keeps (shared_types/size_limits.hpp), with its messages. The script's loops run
// in Python, where a model too large for the machine would fill its memory or run for hours; here
// it is refused at once, with its size.
//
// The loops are counted from their domains without walking them wherever the domains do not
// depend on the loop's own values (a product of sizes, checked before any point is visited);
// only a loop whose inner domains, filter or conditions over data depend on its values is walked,
// and then every combination counts before the next is visited, so the walk stops at the limit.
// First the whole model is bounded with every filter and condition over data taken as holding:
// within the limits (as nearly every model is), that proves each statement within them and no
// filter is evaluated. A statement whose domains cannot be worked out here is left uncounted, as
// the reach check leaves it (reach_check.hpp).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "grb_emitter/reach_support.hpp"
#include "shared_types/size_limits.hpp"

namespace zelmar::grb_emitter {

class ModelSize {
 public:
  // `bound_text` writes a bound of a loop's range for the messages.
  using BoundText = std::function<std::string(const Value&)>;

  ModelSize(const sizes::SizeLimits& limits, reach::Model& model, BoundText bound_text);
  ModelSize(const ModelSize&) = delete;
  ModelSize& operator=(const ModelSize&) = delete;

  // Counts the columns of a "dvar" or "dvar_indexed" declaration; SemanticError past the limit.
  void declaration(const Value& decl);
  // Once the declarations are counted: bounds the size of the objective and of the constraints
  // with every filter and condition over data taken as holding; only when that bound passes a
  // limit are the statements counted one by one (objective, constraint) as they are written.
  void plan(const Value& objective, const Value& constraints);
  // Counts the loop steps of the objective's expression.
  void objective(const Value& node);
  // Counts one constraint of the model's list (its position from 1, as messages name it): its
  // loop steps and rows, over the whole model so far.
  void constraint(const Value& node, std::size_t position);

 private:
  // One loop's domain, as the script iterates it.
  struct Domain {
    std::uint64_t count = 0;
    bool is_range = false;
    std::int64_t lo = 0;
    std::int64_t hi = -1;
    const reach::ElementSet* set = nullptr;
  };
  // A forall block or a sum: its iterators, its filter and what it repeats.
  struct Loop {
    const Value* node = nullptr;
    std::vector<const Value*> iterators;
    const Value* filter = nullptr;
    bool forall = false;
  };

  // The loop of a forall block (or of a sum, `forall` false).
  static Loop loop_of(const Value& node, bool forall);
  void statement(const Value& node);
  void expression(const Value& node);
  void loop(const Loop& loop);
  void body(const Loop& loop);
  // Visits the combinations of the loop's iterators from `k` on, each bound in the evaluator,
  // counting each one as a step unless `counted`; at each, the filter and the body.
  void combinations(const Loop& loop, std::size_t k, bool counted);
  Domain domain(const Value& range);
  // Calls f(value) for each value of a loop's range, with the loop variable `name` bound to it.
  template <class F>
  void each(const Value& range, const std::string& name, F&& f);
  // A data value; CannotTell where the evaluation fails (the script or the reach check refuses
  // such a read with its own message).
  Value evaluate(const Value& node);
  std::int64_t whole(const Value& node);
  // Whether the condition over data holds at the current point (true where it cannot be told).
  bool holds(const Value& condition);
  bool over_data(const Value& node);
  // The names that the loops, filters and conditions over data inside `node` read: what decides
  // how often its parts are visited.
  const std::vector<std::string>& gating_names(const Value& node);
  bool gated_by(const Value& node, const std::vector<const Value*>& iterators);
  bool holds_loops(const Value& node);
  // The decision variables the node reads, each reading once: the nonzeros it brings to a row.
  std::uint64_t variable_terms(const Value& node);
  void forget_nodes();

  // Adds `times` visits of a part that brings the counts given; past a limit, refused with the
  // counts at the first visit that passes it.
  void repeat(std::uint64_t steps, std::uint64_t rows, std::uint64_t terms, std::uint64_t times);
  void add_steps(std::uint64_t steps);
  void add_row();
  void check_build();

  sizes::SizeLimits limits_;
  reach::Model& model_;
  reach::Evaluator eval_;
  BoundText bound_text_;
  std::string context_;
  std::uint64_t columns_ = 0;
  std::uint64_t rows_ = 0;
  std::uint64_t steps_ = 0;
  std::uint64_t terms_ = 0;
  // Per statement (the generator may rewrite nodes once their statement is written).
  std::unordered_map<const Dict*, std::vector<std::string>> gating_;
  std::unordered_map<const Dict*, bool> loops_inside_;
  std::unordered_map<const Dict*, bool> over_data_;
  std::unordered_map<const Dict*, std::uint64_t> variable_terms_;
  // Set once a filter's value could not be worked out at a point of the loop being walked.
  bool filter_unknown_ = false;
  // While plan() bounds the model: every filter and condition over data holds.
  bool upper_ = false;
  // Whether the statements are counted one by one (plan() found the bound past a limit).
  bool each_statement_ = true;
};

}  // namespace zelmar::grb_emitter
