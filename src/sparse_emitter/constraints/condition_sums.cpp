// Linear forms of sides in which conditions stand as numbers.
//
// A condition over decision variables (a comparison, and, or, not, =>) takes the value 1 where it
// holds and 0 where it does not: its exact 0/1 truth column. So a count of comparisons,
// sum(i in I) (x[i] >= 1), is the sum of the instances' truth columns, a weighted sum of
// conditions scales each column by its weight, and a condition may stand in any linear
// expression. Parts without such a condition go through the ordinary linear accumulation.
#include "sparse_emitter/constraints/bool_support.hpp"
#include "sparse_emitter/constraints/constraint_support.hpp"
#include "sparse_emitter/eval_support.hpp"
#include "sparse_emitter/iteration.hpp"
#include "sparse_emitter/sparse_emitter.hpp"

namespace zelmar::sparse_emitter {

namespace {

// Two separate bits, so a parent's answer is the bitwise OR of its children's. The condition bit
// is set only where the variable bit is set too, so a node scans as 0, 1 or 3.
constexpr int kVars = 1;
constexpr int kCondition = 2;

// Looks at the top node alone. A comparison over plain data also passes here; scan adds the demand
// that a decision variable occurs below it.
bool is_condition_type(const Value& node) {
  const std::string& t = node_type(node);
  if (t == "and" || t == "or" || t == "not" || t == "implies") return true;
  if (t == "aux_var") return is_text(node.get("sem_type"), "boolean");
  if (t == "binop" || t == "constraint") return is_comparison_op(node.get("op"));
  return false;
}

// Bits kVars and kCondition of a node, from its children (iteratively over deep trees). The
// bits of every condition met on the way are kept in `memo` and read from it: the operands of a
// chain of connectives are asked about one by one, and each answer is then found at once.
int scan(SciPyCSCCodeGenerator& gen, const Value& root,
         std::unordered_map<const void*, std::pair<Value, int>>& memo) {
  // Each container goes on the stack twice: unexpanded when first met, then expanded beneath its
  // children, so it is popped again only once their results are in.
  struct Frame {
    Value node;
    bool expanded;
  };
  std::vector<Frame> stack{{root, false}};
  std::vector<int> results;
  // The size of `results` when each open container was expanded. If it was 2 and three children
  // were pushed, entries 2 to 4 are theirs: closing the container ORs them, shrinks `results` back
  // to 2 and pushes one combined entry.
  std::vector<std::size_t> marks;
  while (!stack.empty()) {
    Frame f = std::move(stack.back());
    stack.pop_back();
    const Value& n = f.node;
    if (!f.expanded) {
      if (n.is_dict()) {
        // The lookup goes by node identity, not by content, so two equal but separate nodes are
        // scanned separately.
        if (auto hit = memo.find(n.identity()); hit != memo.end()) {
          results.push_back(hit->second.second);
          continue;
        }
        const std::string& t = node_type(n);
        // A name is a leaf. The index expressions of an indexed name are not walked, so only its
        // base name decides the answer.
        if (t == "name" || t == "indexed_name") {
          results.push_back(
              names_decision_variable(gen, n.get(t == "name" ? "value" : "name")) ? kVars : 0);
          continue;
        }
        if (t == "aux_var") {
          // An auxiliary column is a variable in its own right, and a boolean one already is the
          // truth column of a condition.
          results.push_back(kVars | (is_condition_type(n) ? kCondition : 0));
          continue;
        }
        stack.push_back({n, true});
        marks.push_back(results.size());
        // Every nested field is walked whatever its key, so a new node type needs no case here.
        // Scalar fields add no bits and are left out.
        for (const auto& kv : n.as_dict())
          if (kv.second.is_dict() || kv.second.is_sequence()) stack.push_back({kv.second, false});
      } else if (n.is_sequence()) {
        stack.push_back({n, true});
        marks.push_back(results.size());
        for (const Value& x : n.items())
          if (x.is_dict() || x.is_sequence()) stack.push_back({x, false});
      } else {
        // Reached only by a root that is neither a node nor a sequence, since children are
        // filtered before they are pushed.
        results.push_back(0);
      }
      continue;
    }
    const std::size_t from = marks.back();
    marks.pop_back();
    int bits = 0;
    for (std::size_t k = from; k < results.size(); ++k) bits |= results[k];
    results.resize(from);
    if (n.is_dict() && is_condition_type(n)) {
      // A condition over data alone keeps 0 and stays an ordinary number, while `x >= 1` turns 1
      // into 3. The bits then travel upward, so a sum around it reports 3 as well.
      if (bits & kVars) bits |= kCondition;
      memo.emplace(n.identity(), std::make_pair(n, bits));
    }
    results.push_back(bits);
  }
  return results.empty() ? 0 : results.back();
}

// Coefficients may be keyed by column name or by column position. Both become names here, and two
// keys for the same column are added together. A position outside `var_names` throws.
CoefMap by_name(const SciPyCSCCodeGenerator& gen, const LinearCoefs& coefs) {
  CoefMap out;
  out.reserve(coefs.size());
  for (const auto& [key, coef] : coefs) {
    const std::string& name =
        std::holds_alternative<std::string>(key)
            ? std::get<std::string>(key)
            : gen.var_names.at(static_cast<std::size_t>(std::get<std::int64_t>(key)));
    out.get_or_insert(name, 0.0) += coef;
  }
  return out;
}

// Entries that cancel to 0.0 stay in the map, so an empty map means that no column was ever added,
// not that all coefficients are zero.
void add_into(CoefMap& into, const CoefMap& from, double factor) {
  for (const auto& [name, coef] : from) into.get_or_insert(name, 0.0) += factor * coef;
}

}  // namespace

namespace {

int scan_bits(ConstraintBuildState& st, const Value& expr) {
  if (!expr.is_dict()) return 0;
  auto hit = st.condition_scan_memo.find(expr.identity());
  if (hit != st.condition_scan_memo.end()) return hit->second.second;
  const int bits = scan(st.generator, expr, st.condition_scan_memo);
  // scan records only the conditions it meets, so the root is recorded here whatever its type. If
  // the root is a condition, its entry exists already and emplace changes nothing.
  st.condition_scan_memo.emplace(expr.identity(), std::make_pair(expr, bits));
  return bits;
}

}  // namespace

bool ConstraintBuildState::has_condition(const Value& expr) {
  return (scan_bits(*this, expr) & kCondition) != 0;
}

bool ConstraintBuildState::mentions_variables(const Value& expr) {
  return (scan_bits(*this, expr) & kVars) != 0;
}

// Gives an answer only for expressions free of decision variables that evaluate to a number or a
// bool. An empty result means "not decided by data", which callers must keep apart from false.
std::optional<bool> ConstraintBuildState::data_truth(const Value& node_in, const Value& env) {
  const Value node = _local_unwrap_paren(node_in);
  // The variable test comes before the evaluation, so an expression over decision variables is
  // never evaluated here.
  if (!node.is_dict() || mentions_variables(node)) return std::nullopt;
  EvalResult r = generator._eval_expr(is_comparison_node(node) ? as_comparison_binop(node) : node,
                                      env.is_dict() ? env : Value::dict());
  if (!r.coef_dict.empty() || !(r.value.is_number() || r.value.is_bool())) return std::nullopt;
  return r.value.truthy();
}

// Decides a connective from its left operand alone, so the right one is not read. With data, `1 >=
// 2 and B` is false, `2 >= 1 or B` is true and `1 >= 2 => B` is true. `2 >= 1 and B` depends on B
// and yields no answer.
std::optional<bool> ConstraintBuildState::decided_connective(const Value& node_in,
                                                             const Value& env) {
  const Value node = _local_unwrap_paren(node_in);
  const std::string& t = node_type(node);
  if (t != "and" && t != "or" && t != "implies") return std::nullopt;
  const std::optional<bool> left = data_truth(node.at("left"), env);
  if (!left) return std::nullopt;
  if (t == "and" && !*left) return false;
  if (t == "or" && *left) return true;
  if (t == "implies" && !*left) return true;
  return std::nullopt;
}

// Returns coefficients by column name plus a constant. `2 * (x >= 1) + 3` gives the truth column
// of `x >= 1` the coefficient 2 and the constant 3.
std::pair<CoefMap, double> ConstraintBuildState::linear_form(const Value& expr, const Value& env) {
  SciPyCSCCodeGenerator& g = generator;
  // Tested again at each recursion, so the largest parts without a condition are handed over whole
  // and only the nodes above a condition are taken apart below.
  if (!has_condition(expr)) {
    auto [coefs, constant] = g._accumulate_sum_to_dict(expr, env, 1);
    return {by_name(g, coefs), constant};
  }
  const std::string& t = node_type(expr);
  if (t == "parenthesized_expression") return linear_form(expr.at("expression"), env);
  if (is_condition_type(expr)) {
    CoefMap column;
    // The condition stands as its truth column with coefficient 1 and no constant.
    column.set(_bool_expr_var(expr, env), 1.0);
    return {std::move(column), 0.0};
  }
  if (t == "uminus" || (t == "unaryop" && is_text(expr.get("op"), "-"))) {
    auto [a, c] = linear_form(expr.at("value"), env);
    CoefMap out;
    add_into(out, a, -1.0);
    return {std::move(out), -c};
  }
  if (t == "binop") {
    const std::string op = expr.get("op").is_str() ? expr.get("op").as_str() : std::string();
    auto [la, lc] = linear_form(expr.at("left"), env);
    auto [ra, rc] = linear_form(expr.at("right"), env);
    if (op == "+" || op == "-") {
      add_into(la, ra, op == "+" ? 1.0 : -1.0);
      return {std::move(la), op == "+" ? lc + rc : lc - rc};
    }
    if (op == "*") {
      // A product of two forms that both hold columns is not linear. Past this test at least one
      // side is a plain constant.
      if (!la.empty() && !ra.empty())
        throw SemanticError("Weighted boolean sums require numeric weights");
      const bool left_constant = la.empty();
      // The constant side scales both the coefficients and the constant of the other: `3 * ((x >=
      // 1) + 2)` has factor 3 and gives coefficient 3 and constant 6.
      const double factor = left_constant ? lc : rc;
      CoefMap out;
      add_into(out, left_constant ? ra : la, factor);
      return {std::move(out), factor * (left_constant ? rc : lc)};
    }
    if (op == "/") {
      // The divisor must be a constant other than zero, which keeps the result linear and finite:
      // `((x >= 1) + 4) / 2` gives coefficient 0.5 and constant 2.
      if (!ra.empty() || rc == 0.0)
        throw SemanticError(
            "Semantic Error: A condition over decision variables can only be divided by a "
            "nonzero number");
      CoefMap out;
      add_into(out, la, 1.0 / rc);
      return {std::move(out), lc / rc};
    }
    throw g._unsupported_operator_error("an expression holding a condition", Value(op));
  }
  if (t == "sum") {
    CoefMap total;
    double constant = 0.0;
    Value index_constraint = expr.get("index_constraint");
    const Value& body = expr.at("expression");
    for_each_index_combination(g, expr.at("iterators"), env.is_dict() ? env : Value::dict(),
                               [&](const Value& term_env, const std::vector<Value>&) {
                                 // The filter runs under the instance's own environment, before
                                 // the body is read, so a rejected instance creates no truth
                                 // column.
                                 if (!index_constraint.is_none() &&
                                     !index_filter_passes(g, index_constraint, term_env, "sum"))
                                   return;
                                 auto [a, c] = linear_form(body, term_env);
                                 // Instances that share a column add up their coefficients. If no
                                 // instance remains, the sum is the constant 0.
                                 add_into(total, a, 1.0);
                                 constant += c;
                               });
    return {std::move(total), constant};
  }
  if (t == "conditional") {
    EvalResult cond = g._eval_expr(expr.at("condition"), env);
    // The choice between the branches must come from data, because only the chosen branch is
    // turned into a linear form.
    if (!cond.coef_dict.empty() || cond.value.is_str())
      throw g._unsupported_type_error("conditional", "non-ground condition");
    return linear_form(expr.at(cond.value.truthy() ? "then" : "else"), env);
  }
  throw SemanticError("Semantic Error: A condition over decision variables cannot stand inside '" +
                      t + "': only sums, +, -, * and / by numbers combine conditions linearly");
}

}  // namespace zelmar::sparse_emitter
