// What the Gurobi script would read wrongly, found while it is generated: at every point the
// model's loops, filters and conditions reach, each index must lie in the declared domain of the
// array or decision variable it reads (the script holds data over a range as a list, where an index
// below the start would read from the end), no index is computed with '/', no divisor over data
// is zero and no coefficient over data is other than a finite number (inf - inf). A fault is
// refused as the default back end refuses it, with its message, at the statement it is found in.
//
// The script itself checks nothing: the loops' domains and filters and every index are data, so
// the generator decides them all. Most reads are proved in domain from the loops' domains alone
// (i over the set an array is declared over; t - 1 with t in 2..n); only the others are evaluated
// point by point, and a loop whose points cannot change the answer stops at its first point.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "grb_emitter/reach_support.hpp"
#include "shared_types/value.hpp"

namespace zelmar::grb_emitter {

class ReachCheck {
 public:
  // `data`: the data mapping as the compiler core gave it (the data section rewrites the
  // generator's own copy for the script).
  ReachCheck(const Value& ast, Value data);
  ~ReachCheck();
  ReachCheck(const ReachCheck&) = delete;
  ReachCheck& operator=(const ReachCheck&) = delete;

  // Checks one constraint node of the model's list (every statement inside it); a fault is a
  // SemanticError marked with the place of the innermost statement it is found in. `describe`
  // names the constraint where a message names it ("constraint 2 (forall(i in 1..3))").
  void constraint(const Value& node, std::function<std::string()> describe);
  // Checks the objective's expression; a fault is marked with the objective's place.
  void objective(const Value& node);
  // The declarations and data the check reads, for the other counts made while generating.
  reach::Model& model();

 private:
  class Walk;
  std::unique_ptr<Walk> walk_;
};

}  // namespace zelmar::grb_emitter
