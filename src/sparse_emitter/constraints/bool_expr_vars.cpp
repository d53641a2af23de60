// 0/1 columns for boolean expressions: the entry _bool_expr_var, its cache and the lowering of
// each shape (aux_var nodes, parentheses, variables, comparisons, relations of booleans, not,
// and, or, implies).
//
// Every column is exact in both directions: it is 1 at a point exactly when the expression holds
// there. Operands are resolved through _bool_expr_var itself, so their rows come first and the
// structural cache serves every level of an expression. A shape that has no exact column is an
// error; no expression is ever given a column that its rows do not tie.
#include "sparse_emitter/constraints/bool_support.hpp"
#include "sparse_emitter/constraints/constraint_support.hpp"
#include "sparse_emitter/eval_support.hpp"
#include "sparse_emitter/sparse_emitter.hpp"

namespace zelmar::sparse_emitter {

namespace {

// Counts the nesting of _bool_expr_var calls (the key memo lives for one outermost call).
struct DepthGuard {
  int& depth;
  explicit DepthGuard(int& d) : depth(d) { ++depth; }
  ~DepthGuard() { --depth; }
};

[[noreturn]] void unsupported(const Value& node) {
  throw SemanticError("Unsupported or non-resolvable boolean expression node type: " +
                      printed(node.get("type")) + " (" + printed(node) + ")");
}

class BoolLowering {
 public:
  // `key`: the node's structural key (a plain comparison's is its comparison key).
  BoolLowering(ConstraintBuildState& state, const Value& env, const Value& key)
      : st_(state), gen_(state.generator), env_(env), key_(key) {}

  std::string lower(const Value& node) {
    const std::string t = node_type(node);
    if (t == "aux_var" && is_text(node.get("sem_type"), "boolean")) return register_aux(node);
    if (t == "parenthesized_expression") return operand(node.get("expression"));
    if (t == "name" || t == "indexed_name") {
      if (std::optional<std::string> column = st_.zero_one_column_of(node, env_)) return *column;
      unsupported(node);
    }
    if (is_comparison_node(node)) return relation(node);
    if (t == "not") return st_.negation_column(operand(node.at("value")));
    // A connective its left operand decides over data alone: the constant's column, without
    // reading the right operand.
    if (std::optional<bool> decided = st_.decided_connective(node, env_))
      return st_.constant_column(*decided);
    if (t == "and" || t == "or") {
      const Value& left = node.at("left");
      const Value& right = node.at("right");
      std::string x = operand(left);
      std::string y = operand(right);
      return t == "and" ? st_.and_column(x, y) : st_.or_column(x, y);
    }
    if (t == "implies") {
      // a => b is (not a) or b.
      const Value& left = node.at("left");
      const Value& right = node.at("right");
      std::string x = operand(left);
      std::string not_x = st_.negation_column(x);
      std::string y = operand(right);
      return st_.or_column(not_x, y);
    }
    unsupported(node);
  }

 private:
  std::string operand(const Value& node) { return st_._bool_expr_var(node, env_); }

  std::string register_aux(const Value& node) {
    const Value& id = node.at("name");
    std::string vname = id.is_str() ? id.as_str() : printed(id);
    if (const std::int64_t* pos = gen_.var_indices.find(vname)) {
      module_logger().debug("[DEBUG] aux_var node already registered: " + vname +
                            " (idx=" + std::to_string(*pos) + ")");
      return vname;
    }
    // Not an auxiliary column of this build: aux_created does not list it. The name is free
    // (looked up just above), so the column gets it unchanged.
    st_.add_zero_one_column(vname);
    module_logger().debug("[DEBUG] Registered aux_var node: " + vname +
                          " (idx=" + std::to_string(*gen_.var_indices.find(vname)) + ")");
    return vname;
  }

  // A comparison. Between two booleans "==" is their equivalence and "!=" their exclusive or; a
  // boolean against a truth literal is the boolean or its negation; a boolean against anything
  // else compares its 0/1 value; comparisons of numbers get their truth columns.
  std::string relation(const Value& node) {
    const std::string op = node.at("op").as_str();
    const Value& left_in = node.at("left");
    const Value& right_in = node.at("right");
    Value left = _local_unwrap_paren(left_in);
    Value right = _local_unwrap_paren(right_in);
    const bool bl = is_bool_operand(st_, left, env_);
    const bool br = is_bool_operand(st_, right, env_);
    if (op == "==" || op == "!=") {
      for (const auto& [boolean, literal, is_bool] :
           {std::tuple<const Value&, const Value&, bool>{left, right, bl},
            std::tuple<const Value&, const Value&, bool>{right, left, br}}) {
        if (!is_bool) continue;
        if (std::optional<bool> lit = truth_literal(literal)) {
          std::string x = operand(boolean);
          return *lit != (op == "!=") ? x : st_.negation_column(x);
        }
      }
      if (bl && br) {
        std::string x = operand(left);
        std::string y = operand(right);
        return op == "==" ? st_.xnor_column(x, y) : st_.xor_column(x, y);
      }
    }
    if (bl || br) return boolean_valued_comparison(op, left, bl, right, br);
    return st_.comparison_truth_with_key(as_comparison_binop(node), env_, key_);
  }

  // A comparison in which a boolean stands for its 0/1 value ((x <= 3) <= (y >= 1), b == 2).
  std::string boolean_valued_comparison(const std::string& op, const Value& left, bool bl,
                                        const Value& right, bool br) {
    auto side = [&](const Value& s, bool boolean) {
      if (!boolean) return gen_._eval_expr(s, env_);
      CoefMap column;
      column.set(operand(s), 1.0);
      return EvalResult(std::move(column), Value(0.0));
    };
    EvalResult l = side(left, bl);
    EvalResult r = side(right, br);
    auto [a, c] = difference_form(l, r);
    const double M = big_m_of_linear(gen_, a, c);
    if (op == "!=") return st_.negation_column(st_.reify_linear(a, c, "==", M));
    return st_.reify_linear(a, c, op, M);
  }

  ConstraintBuildState& st_;
  SciPyCSCCodeGenerator& gen_;
  const Value& env_;
  const Value& key_;
};

}  // namespace

// The structural key tells every expression apart by its content, its columns, its evaluated
// indices and loop values, so it alone decides which node shares a column: a second cache keyed
// by node identity would only repeat it (and hold one entry per forall instance).
std::string ConstraintBuildState::_bool_expr_var(const Value& node, const Value& env) {
  if (bool_depth == 0) key_memo.clear();
  DepthGuard depth(bool_depth);
  const std::int64_t sk = bool_struct_key(node, env);
  const Value flat = bool_keys[static_cast<std::size_t>(sk)];
  if (const std::string* known = subtree_var_cache.find(flat)) return *known;
  if (!node.is_dict())
    throw SemanticError("Invalid boolean expr node (not a dict): " + printed(node));

  std::string column = BoolLowering(*this, env, flat).lower(node);
  subtree_var_cache.set(flat, column);
  return column;
}

}  // namespace zelmar::sparse_emitter
