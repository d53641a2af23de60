// The objective line of the script.
#include "grb_emitter/grb_emitter.hpp"
#include "shared_types/source_pos.hpp"

namespace zelmar::grb_emitter {

void GurobiCodeGenerator::_generate_objective(const Value& objective) {
  StatementLines lines(*this, objective);
  lowering_node(objective, [&] {
    // Exactly "maximize" maximises; every other sense text minimises.
    const std::string sense =
        objective.at("type") == Value("maximize") ? "GRB.MAXIMIZE" : "GRB.MINIMIZE";
    // Lines the translation writes (reified comparisons, lists of comparison terms) come first.
    const std::string expression = _expression_text(objective.at("expression"), IteratorMap());
    _add_code_line("model.setObjective(" + expression + ", " + sense + ")");
    _add_code_line("");
  });
}

}  // namespace zelmar::grb_emitter
