// The check of the forms the script can state (forms_check.hpp).
#include "grb_emitter/forms_check.hpp"

#include "shared_types/refusal_text.hpp"
#include "shared_types/source_pos.hpp"

namespace zelmar::grb_emitter {

namespace {

using reach::type_is;

bool is_comparison(const Value& op) {
  for (const char* o : {"<", "<=", ">", ">=", "==", "!="})
    if (op == Value(o)) return true;
  return false;
}

// Walks one statement or expression tree and throws at the first form it refuses. The model
// reference is its only state, so one object per call is enough.
class FormsCheck {
 public:
  explicit FormsCheck(reach::Model& model) : model_(model) {}

  // Sorts a node by statement type and recurses through forall bodies and decided implications, so
  // each nested statement enters lowering_node itself. Other node types pass unchecked.
  void statement(const Value& node) {
    if (!node.is_dict()) return;
    lowering_node(node, [&] {
      if (type_is(node, "forall_constraint")) {
        for (const char* key : {"constraint", "constraints"}) {
          const Value body = node.get(key);
          if (body.is_sequence()) {
            for (const Value& child : body.items()) statement(child);
          } else {
            statement(body);
          }
        }
        return;
      }
      if (type_is(node, "implication_constraint")) {
        // Over data, the antecedent only decides where the consequent is a row of its own.
        const bool decided = !expression(node.get("antecedent"), true);
        // With an antecedent over data, a consequent x * y <= 4 is checked as a plain row and
        // passes; with a variable in the antecedent the same product is refused.
        if (decided) {
          statement(node.get("consequent"));
        } else {
          expression(node.get("consequent"), true);
        }
        return;
      }
      if (type_is(node, "constraint")) {
        // A != over decision variables is stated through 0/1 columns, as a condition is, and a
        // strict comparison through the helpers that read its terms' coefficients.
        const Value op = node.get("op");
        const bool condition = op == Value("!=") || op == Value("<") || op == Value(">");
        // The sides are passed one by one because expression() would take the whole constraint
        // node for a comparison and refuse products even in a plain <= row.
        expression(node.get("left"), condition);
        expression(node.get("right"), condition);
      }
    });
  }

  // Checks the node; whether it reads a decision variable. `condition`: it stands inside a
  // condition.
  bool expression(const Value& node, bool condition) {
    if (node.is_sequence()) {
      bool reads = false;
      // The call stands left of || so that a child is still checked after an earlier one has read
      // a variable.
      for (const Value& child : node.items()) reads = expression(child, condition) || reads;
      return reads;
    }
    if (!node.is_dict()) return false;
    if (type_is(node, "name")) return model_.is_variable(node.get("value"));
    const Value op = node.get("op");
    const bool comparison =
        (type_is(node, "binop") || type_is(node, "constraint")) && is_comparison(op);
    const bool connective = type_is(node, "and") || type_is(node, "or") || type_is(node, "not") ||
                            type_is(node, "implies");
    if (type_is(node, "binop") && (op == Value("*") || op == Value("/"))) {
      const bool left = expression(node.get("left"), condition);
      const bool right = expression(node.get("right"), condition);
      // Tested whatever the condition flag: x / 2 passes and counts as reading a variable, 2 / x
      // is refused.
      if (op == Value("/") && right)
        throw SemanticError(refusal_text::nonlinear_term(refusal_text::kDivisionByVariable));
      // 2 * x passes anywhere, x * y only while no enclosing node has set the condition flag.
      if (op == Value("*") && left && right && condition)
        throw SemanticError(refusal_text::nonlinear_term(refusal_text::kVariableProduct));
      return left || right;
    }
    bool reads = type_is(node, "indexed_name") && model_.is_variable(node.get("name"));
    // Walking all nested values covers node types without a case of their own. The flag is only
    // ever switched on going down, so a product deep inside a comparison is still caught.
    for (const auto& [key, child] : node.as_dict())
      if (child.is_dict() || child.is_sequence())
        reads = expression(child, condition || comparison || connective) || reads;
    return reads;
  }

 private:
  reach::Model& model_;
};

}  // namespace

void refuse_unwritable_forms(reach::Model& model, const Value& constraint) {
  FormsCheck(model).statement(constraint);
}

// Starts outside a condition, so x * y passes in the objective itself but not within a comparison
// there.
void refuse_unwritable_forms_in_objective(reach::Model& model, const Value& objective) {
  lowering_node(objective,
                [&] { FormsCheck(model).expression(objective.get("expression"), false); });
}

}  // namespace zelmar::grb_emitter
