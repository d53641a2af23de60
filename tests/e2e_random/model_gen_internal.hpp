// The generator's state for one model: random source, names taken, the sets, data and variables
// declared so far. Declarations live in model_gen.cpp, constraints and the objective in
// model_gen_constraints.cpp.
#pragma once

#include <cstdint>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "model_gen.hpp"

namespace zelmar_random {

// A set that can index data and variables.
struct Domain {
  enum Kind { IntRange, IntSet, StrSet, TupleSet } kind = IntRange;
  std::string name;  // empty: a literal range `lo..hi` written in place
  std::vector<Val> elems;
  std::int64_t lo = 0, hi = -1;
  std::vector<std::string> int_fields;  // TupleSet: integer fields usable as data
  std::string dim_text() const;
  Iter iter(const std::string& var) const;
};

// A numeric parameter usable as a coefficient.
struct DataDecl {
  std::string name;
  std::vector<int> dims;  // domain ids, empty for a scalar
  bool integral = true;
};

struct VarDecl {
  std::string name;
  std::vector<int> dims;
  bool integer = true;
};

// A loop variable in scope, with every value it may take.
struct LoopVar {
  std::string name;
  int domain = -1;  // the domain it iterates, or -1 for a dependent range
  std::vector<Val> values;
  Val::Kind kind = Val::Number;
  bool usable = true;  // false: only its name is taken (a body that must not depend on it)
};
using Scope = std::vector<LoopVar>;

// The scope with every loop variable's name still taken but none usable.
inline Scope names_only(Scope s) {
  for (LoopVar& lv : s) lv.usable = false;
  return s;
}

// One enclosing forall of a constraint being made.
struct Enclosing {
  std::vector<Iter> iters;
  P filter;
};

enum class Mode { Integer, Mixed, Continuous };

class Gen {
 public:
  Gen(std::uint64_t seed, const GenOptions& options);
  RandomModel run();
  // The model of GenOptions::wide_logic (model_gen_wide.cpp).
  RandomModel run_wide();

  // random choices
  std::int64_t uniform(std::int64_t lo, std::int64_t hi);
  bool chance(double p);
  template <class T>
  const T& pick(const std::vector<T>& v) {
    return v[static_cast<std::size_t>(uniform(0, static_cast<std::int64_t>(v.size()) - 1))];
  }
  std::size_t weighted(const std::vector<double>& weights);

  // names
  std::string fresh_name(const std::vector<std::string>& pool, const std::string& prefix);
  std::string fresh_loop_var(const Scope& scope);

  // declarations (model_gen.cpp)
  void make_domains();
  void make_data();
  void make_variables();
  void make_dexprs();
  int add_domain(Domain d, bool declare);
  void declare_array(const std::string& type, const std::string& name, const std::vector<int>& dims,
                     const std::vector<Val>& values);
  std::string add_scalar_param(const std::string& type, Rational value, bool from_data);
  P scalar_expr_for(Rational value);
  void add_essential_bounds(const VarDecl& v, std::optional<Rational> lo,
                            std::optional<Rational> hi);

  // expressions and constraints (model_gen_constraints.cpp)
  P gen_index(const Scope& scope, int domain);
  P gen_coef(const Scope& scope);
  P gen_term(Scope& scope, int depth);
  bool is_sum_dexpr(const P& ref) const;
  P gen_lin(Scope& scope, int depth, int max_terms);
  // A long explicit sum of terms, some in nested brackets (GenOptions::long_sums).
  P gen_long_lin(Scope& scope);
  P gen_atom(const Scope& scope);
  P ref_to(const VarDecl& v, const Scope& scope);
  P index_ref(const std::string& n, std::vector<P> idx);
  std::string solution_name(const VarDecl& v, const std::vector<Val>& key) const;
  std::string gurobi_name(const VarDecl& v, const std::vector<Val>& key) const;
  std::string next_label();
  // Whether OPL types the expression int (a float datum or `/` anywhere makes it float).
  bool int_typed(const P& e) const;
  P gen_filter(const Scope& scope, const LoopVar& lv);
  void push_iter(Scope& scope, std::vector<Iter>& iters, int domain);
  bool push_dependent_iter(Scope& scope, std::vector<Iter>& iters);
  Stmt gen_stmt(Scope& scope, std::vector<Enclosing>& enclosing, int depth);
  Stmt gen_compare(Scope& scope, std::vector<Enclosing>& enclosing);
  Stmt gen_chain(Scope& scope, std::vector<Enclosing>& enclosing);
  // conditions (model_gen_conditions.cpp)
  P gen_cond(Scope& scope, std::vector<Enclosing>& enclosing, int depth);
  // `lhs op rhs`, now and then with both sides times a fine decimal
  // (GenOptions::fine_coefficients).
  P fine_cmp(const std::string& op, P lhs, P rhs);
  bool holds_sum(const P& e) const;
  Stmt gen_cond_stmt(Scope& scope, std::vector<Enclosing>& enclosing);
  // the constraint forms over conditions (model_gen_logic.cpp)
  P gen_truth_sum(Scope& scope, std::vector<Enclosing>& enclosing);
  P gen_logic_cond(Scope& scope, std::vector<Enclosing>& enclosing, int depth);
  Stmt gen_count_stmt(Scope& scope, std::vector<Enclosing>& enclosing);
  Stmt gen_ne_stmt(Scope& scope, std::vector<Enclosing>& enclosing);
  Stmt gen_imp_stmt(Scope& scope, std::vector<Enclosing>& enclosing);
  std::vector<Rational> values_at_witness(const std::vector<Enclosing>& enclosing, const P& e);
  // The statement inside its enclosing forall blocks.
  Stmt wrapped(const std::vector<Enclosing>& enclosing, const Stmt& s) const;
  std::vector<Row> rows_under(const std::vector<Enclosing>& enclosing, const Stmt& s);
  Rational value_at_witness(const Row& r) const;
  bool exact_strict(const std::vector<Row>& rows) const;
  P shift(P e, Rational t);
  void make_constraints();
  void make_objective();

  // continuous columns without bounds of their own (model_gen_free.cpp)
  int add_free_column(const std::string& type);
  void add_essential_row(P lhs, const std::string& op, P rhs);
  void make_free_columns();

  std::mt19937_64 rng;
  GenOptions opt;
  Mode mode = Mode::Integer;
  RandomModel m;
  std::set<std::string> taken;
  std::set<std::string> float_names;  // data, variables and dexprs typed float
  std::vector<Domain> domains;
  std::vector<DataDecl> data;
  std::vector<VarDecl> vars;
  std::vector<VarDecl> dexprs;
  std::vector<Rational> witness;  // one point of the box, per column
  int label_count = 0;
};

}  // namespace zelmar_random
