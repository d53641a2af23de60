// The generator object: construction, the line emitter, the tuple-set reader.
#include "grb_emitter/grb_emitter.hpp"
#include "shared_types/source_pos.hpp"
#include "shared_types/tuple_sets.hpp"

namespace zelmar::grb_emitter {

logging::Logger& module_logger() {
  static logging::Logger& logger = logging::Logger::get("zelmar.grb_emitter");
  return logger;
}

Value TupleSetHelper::get_tuple_set(const std::string& set_name, const Value& ast,
                                    const Value& data_dict) {
  return tuple_set_elements(set_name, ast, data_dict);
}

GurobiCodeGenerator::GurobiCodeGenerator(Value ast_in, const Value& data_dict_in)
    : ast(std::move(ast_in)), data_dict(Value::dict()) {
  // A copy of the top level only: entries are added and replaced here, never in the caller's
  // mapping, while the values themselves are shared.
  if (!data_dict_in.is_none()) {
    Dict& own = data_dict.as_dict();
    for (const auto& [key, value] : data_dict_in.as_dict()) own.set(key, value);
  }
  // Inline parameters are values of the model itself: the data keeps what it has for a name.
  if (ast.is_dict()) {
    const Value declarations = ast.get("declarations", Value::list());
    for (const Value& decl : declarations.items()) {
      if (!decl.is_dict() || decl.get("type") != Value("parameter_inline")) continue;
      const Value& name = decl.at("name");
      if (!data_dict.has(name)) data_dict.set(name, decl.get("value"));
    }
  }
}

StatementLines::StatementLines(GurobiCodeGenerator& gen, const Value& node) : gen_(gen) {
  std::optional<SourcePos> pos = source_pos_of(node);
  if (!pos) return;
  outer_ = gen_._statement_place;
  gen_._statement_place = pos;
  gen_._line_places.emplace_back(gen_.gurobi_code_lines.size(), *pos);
  placed_ = true;
}

StatementLines::~StatementLines() {
  if (!placed_) return;
  gen_._statement_place = outer_;
  gen_._line_places.emplace_back(gen_.gurobi_code_lines.size(), outer_.value_or(SourcePos{}));
}

void GurobiCodeGenerator::_add_code_line(const std::string& line) {
  std::string text(static_cast<std::size_t>(indent_level) * 4, ' ');
  text += line;
  gurobi_code_lines.push_back(std::move(text));
}

}  // namespace zelmar::grb_emitter
