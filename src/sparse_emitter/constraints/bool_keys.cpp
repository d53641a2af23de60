// Structural keys of boolean expressions.
//
// Two boolean expressions share a 0/1 column exactly when their keys are equal, so equal keys must
// mean the same truth function of the same columns under the environments they are met in. A key
// is built from the expression's meaning: comparisons by the comparison key of the truth columns
// (sides by their columns, evaluated indices and loop values), variables by the column they
// denote, connectives by the keys of their operands (commutative ones in a fixed order), and
// relations of two booleans as their equivalence or exclusive or. A comparison of a boolean with a
// truth literal is the boolean itself or its negation.
//
// Keys are interned per build: a flat key holds the ids of its operands' keys, so keying a deep
// expression takes time linear in its size, and the ids of one build never meet another build.
#include <algorithm>
#include <cstdint>

#include "sparse_emitter/constraints/bool_support.hpp"
#include "sparse_emitter/constraints/constraint_support.hpp"
#include "sparse_emitter/eval_support.hpp"
#include "sparse_emitter/sparse_emitter.hpp"

namespace zelmar::sparse_emitter {

namespace {

const void* identity_of(const Value& v) { return v.is_dict() ? v.identity() : nullptr; }

Value tag(const char* t) { return Value(t); }

class KeyMaker {
 public:
  KeyMaker(ConstraintBuildState& state, const Value& env) : st_(state), env_(env) {}

  std::int64_t key(const Value& node_in) {
    Value n = _local_unwrap_paren(node_in);
    if (!n.is_dict()) return intern(Value::tuple({tag("lit"), _bound_key(st_.generator, n, env_)}));
    auto hit = st_.key_memo.find(identity_of(n));
    if (hit != st_.key_memo.end()) return hit->second.second;
    std::int64_t id = compute(n);
    st_.key_memo.emplace(identity_of(n), std::make_pair(n, id));
    return id;
  }

 private:
  std::int64_t intern(Value flat) {
    if (const std::int64_t* id = st_.bool_key_ids.find(flat)) return *id;
    auto id = static_cast<std::int64_t>(st_.bool_keys.size());
    st_.bool_key_ids.set(flat, id);
    st_.bool_keys.push_back(std::move(flat));
    return id;
  }

  // A commutative connective: its operands' ids in ascending order.
  std::int64_t pair_key(const char* t, std::int64_t a, std::int64_t b) {
    return intern(Value::tuple({tag(t), Value(std::min(a, b)), Value(std::max(a, b))}));
  }

  std::int64_t negation(std::int64_t k) { return intern(Value::tuple({tag("not"), Value(k)})); }

  std::int64_t compute(const Value& n) {
    const std::string t = node_type(n);
    if (t == "aux_var" && is_text(n.get("sem_type"), "boolean"))
      return intern(Value::tuple({tag("aux"), n.get("name")}));
    if (t == "name" || t == "indexed_name")
      return intern(Value::tuple({tag("var"), _bound_key(st_.generator, n, env_)}));
    if (t == "not") return negation(key(n.at("value")));
    // A connective its left operand decides is that constant; its right operand is never read.
    if (std::optional<bool> decided = st_.decided_connective(n, env_))
      return intern(Value::tuple({tag("const"), Value(*decided)}));
    if (t == "and" || t == "or") {
      std::int64_t l = key(n.at("left"));
      std::int64_t r = key(n.at("right"));
      return pair_key(t == "and" ? "and" : "or", l, r);
    }
    if (t == "implies") {
      std::int64_t l = key(n.at("left"));
      std::int64_t r = key(n.at("right"));
      return pair_key("or", negation(l), r);
    }
    if (is_comparison_node(n)) return relation(n);
    // Not a boolean expression: the column is refused, so the key is never filed.
    return intern(Value::tuple({tag("unknown"), Value(printed(n))}));
  }

  std::int64_t relation(const Value& n) {
    const std::string op = n.at("op").as_str();
    Value left = _local_unwrap_paren(n.at("left"));
    Value right = _local_unwrap_paren(n.at("right"));
    const bool bl = is_bool_operand(st_, left, env_);
    const bool br = is_bool_operand(st_, right, env_);
    if (op == "==" || op == "!=") {
      // Whether the relation holds when the boolean side is true.
      auto literal_side = [&](const Value& literal) -> std::optional<bool> {
        std::optional<bool> lit = truth_literal(literal);
        if (!lit) return std::nullopt;
        return *lit != (op == "!=");
      };
      if (bl) {
        if (std::optional<bool> holds = literal_side(right)) {
          std::int64_t k = key(left);
          return *holds ? k : negation(k);
        }
      }
      if (br) {
        if (std::optional<bool> holds = literal_side(left)) {
          std::int64_t k = key(right);
          return *holds ? k : negation(k);
        }
      }
      if (bl && br) return pair_key(op == "==" ? "xnor" : "xor", key(left), key(right));
    }
    if (bl || br) {
      auto side = [&](const Value& s, bool boolean) {
        return boolean ? Value::tuple({tag("bool"), Value(key(s))})
                       : _bound_key(st_.generator, s, env_);
      };
      return intern(Value::tuple({tag("bcmp"), Value(op), side(left, bl), side(right, br)}));
    }
    return intern(st_._comparison_key(n, env_));
  }

  ConstraintBuildState& st_;
  const Value& env_;
};

}  // namespace

std::optional<bool> truth_literal(const Value& node) {
  const std::string& t = node_type(node);
  if (t == "boolean_literal") return node.get("value").truthy();
  if (t == "number") {
    Value v = node.get("value");
    if (v.is_number() && (v.as_float() == 0.0 || v.as_float() == 1.0)) return v.as_float() == 1.0;
  }
  return std::nullopt;
}

Value as_comparison_binop(const Value& node) {
  if (node_type(node) == "binop") return node;
  return Value::dict({{"type", "binop"},
                      {"op", node.at("op")},
                      {"left", node.at("left")},
                      {"right", node.at("right")},
                      {"sem_type", "boolean"}});
}

bool is_comparison_node(const Value& node) {
  const std::string& t = node_type(node);
  if (t == "binop")
    return is_text(node.get("sem_type"), "boolean") && is_comparison_op(node.get("op"));
  return t == "constraint" && is_comparison_op(node.get("op"));
}

bool is_bool_operand(ConstraintBuildState& state, const Value& node_in, const Value& env) {
  Value node = _local_unwrap_paren(node_in);
  const std::string& t = node_type(node);
  if (t == "and" || t == "or" || t == "not" || t == "implies") return true;
  if (t == "aux_var") return is_text(node.get("sem_type"), "boolean");
  if (t == "name" || t == "indexed_name") return state.zero_one_column_of(node, env).has_value();
  return is_comparison_node(node);
}

std::int64_t ConstraintBuildState::bool_struct_key(const Value& node, const Value& env) {
  // Keys of nodes met in an earlier call may be stale (the dispatcher rewrites nodes in place);
  // within one call, and one environment, every node keeps its key.
  if (bool_depth == 0 || identity_of(key_memo_env) != identity_of(env)) {
    key_memo.clear();
    key_memo_env = env;
  }
  return KeyMaker(*this, env).key(node);
}

std::optional<std::string> ConstraintBuildState::zero_one_column_of(const Value& node,
                                                                    const Value& env) {
  const std::string& t = node_type(node);
  if (t != "name" && t != "indexed_name") return std::nullopt;
  SciPyCSCCodeGenerator& g = generator;
  EvalResult r;
  try {
    r = g._eval_expr(node, env);
  } catch (const std::exception&) {
    return std::nullopt;
  }
  if (r.coef_dict.size() != 1 || !r.value.is_number() || r.value.as_float() != 0.0)
    return std::nullopt;
  const auto& [column, coef] = r.coef_dict.entry(0);
  if (coef != 1.0) return std::nullopt;
  const std::int64_t* pos = g.var_indices.find(column);
  if (!pos || !g.integrality) return std::nullopt;
  const auto p = static_cast<std::size_t>(*pos);
  if (p >= g.integrality->size() || (*g.integrality)[p] != 1 || p >= g.bounds.size())
    return std::nullopt;
  const BoundPair& b = g.bounds[p];
  if (!b.lower.is_number() || !b.upper.is_number()) return std::nullopt;
  if (b.lower.as_float() < 0.0 || b.upper.as_float() > 1.0) return std::nullopt;
  return column;
}

}  // namespace zelmar::sparse_emitter
