// The constraints section of the script: top-level names, labels and dispatch by type.
#include "grb_emitter/forms_check.hpp"
#include "grb_emitter/grb_emitter.hpp"
#include "grb_emitter/model_size.hpp"
#include "grb_emitter/reach_check.hpp"
#include "shared_types/pytext.hpp"
#include "shared_types/script_text.hpp"
#include "shared_types/source_pos.hpp"

namespace zelmar::grb_emitter {

namespace {

using ConstraintHandler = void (GurobiCodeGenerator::*)(const Value&, const std::string&,
                                                        const IteratorMap&);

const std::map<std::string, ConstraintHandler>& constraint_handlers() {
  static const std::map<std::string, ConstraintHandler> table = {
      {"constraint", &GurobiCodeGenerator::_constraint_constraint},
      {"forall_constraint", &GurobiCodeGenerator::_constraint_forall_constraint},
      {"implication_constraint", &GurobiCodeGenerator::_constraint_implication_constraint},
  };
  return table;
}

// Puts the active label back on every exit of the constraint that changed it.
class LabelScope {
 public:
  explicit LabelScope(std::optional<std::string>& label) : label_(label), saved_(label) {}
  ~LabelScope() { label_ = std::move(saved_); }
  LabelScope(const LabelScope&) = delete;
  LabelScope& operator=(const LabelScope&) = delete;
  const std::optional<std::string>& saved() const { return saved_; }

 private:
  std::optional<std::string>& label_;
  std::optional<std::string> saved_;
};

}  // namespace

void GurobiCodeGenerator::_generate_constraints(const Value& constraints) {
  _add_code_line("# Constraints");
  const std::vector<Value>& nodes = constraints.items();
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    // Its size before anything of it is walked or written, then its reads.
    if (_model_size) _model_size->constraint(nodes[i], i + 1);
    if (_reach_check) {
      _reach_check->constraint(nodes[i], [&] { return _describe_constraint(nodes[i], i + 1); });
      refuse_unwritable_forms(_reach_check->model(), nodes[i]);
    }
    _generate_single_constraint(nodes[i], "c" + std::to_string(i), IteratorMap());
  }
  _add_code_line("");
}

void GurobiCodeGenerator::_generate_single_constraint(const Value& constraint_node,
                                                      const std::string& constr_name_prefix,
                                                      const IteratorMap& current_iterators) {
  LabelScope scope(_active_label_name_expr);
  StatementLines lines(*this, constraint_node);
  // The outermost label wins: a label inside a labelled block is not applied.
  if (constraint_node.is_dict() && constraint_node.has("label") &&
      (!scope.saved() || scope.saved()->empty()))
    _active_label_name_expr = script_literal(constraint_node.at("label"));
  // A fault is shown at the innermost statement that carries its place (a constraint inside a
  // forall block, else the block).
  lowering_node(constraint_node, [&] {
    const Value& type = constraint_node.at("type");
    const std::string type_text = type.is_str() ? type.as_str() : py_repr(type);
    auto handler = constraint_handlers().find(type_text);
    if (handler == constraint_handlers().end()) {
      throw NotImplementedError("Constraint type '" + type_text +
                                "' is not supported by the Gurobi code generator.");
    }
    (this->*handler->second)(constraint_node, constr_name_prefix, current_iterators);
  });
}

}  // namespace zelmar::grb_emitter
