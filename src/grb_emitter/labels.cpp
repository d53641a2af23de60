// Row names of emitted constraints, and the name expressions of labelled constraints in loops.
#include "grb_emitter/grb_emitter.hpp"
#include "shared_types/script_text.hpp"

namespace zelmar::grb_emitter {

namespace {

[[noreturn]] void argument_type_error(const char* argument, const char* expected,
                                      const Value& given) {
  auto cut = [](const std::string& s) { return s.size() > 200 ? s.substr(0, 200) : s; };
  throw TypeError("Argument '" + cut(argument) + "' has incorrect type (expected " + cut(expected) +
                  ", got " + cut(given.type_name()) + ")");
}

}  // namespace

// A labelled row is named by the script's naming helper, which gives gurobipy the label in ASCII,
// shortened where Gurobi's limit of 255 characters would be passed (a label over keys of any
// length), and unique; so is a row's own name that gurobipy could not take as it is.
std::string GurobiCodeGenerator::_format_name_expr(const std::string& base_prefix,
                                                   const std::string& suffix) {
  if (!_active_label_name_expr || _active_label_name_expr->empty()) {
    const std::string name = base_prefix + suffix;
    const std::string literal = script_literal(Value(name));
    bool plain = name.size() <= 255;
    for (unsigned char c : name)
      if (c < 0x20 || c > 0x7e) plain = false;
    return plain ? literal : "_zm_solver_name(model, " + literal + ")";
  }
  if (suffix.empty()) return "_zm_solver_name(model, " + *_active_label_name_expr + ")";
  return "_zm_solver_name(model, " + *_active_label_name_expr + " + " +
         script_literal(Value(suffix)) + ")";
}

std::string GurobiCodeGenerator::_compute_label_expr(const Value& label_template) {
  if (!label_template.is_dict()) argument_type_error("label_template", "dict", label_template);
  const Value base = label_template.has("name") ? label_template.at("name") : Value("ct");
  const Value iterators = label_template.get("iterators");
  std::vector<std::string> iters;
  if (iterators.truthy()) {
    if (iterators.is_sequence()) {
      for (const Value& it : iterators.items()) {
        if (!it.is_str())
          throw TypeError(std::string("sequence item: expected str instance, ") + it.type_name() +
                          " found");
        iters.push_back(it.as_str());
      }
    } else if (iterators.is_dict()) {
      for (const auto& kv : iterators.as_dict()) {
        if (!kv.first.is_str())
          throw TypeError(std::string("sequence item: expected str instance, ") +
                          kv.first.type_name() + " found");
        iters.push_back(kv.first.as_str());
      }
    } else if (iterators.is_str()) {
      for (char ch : iterators.as_str()) iters.emplace_back(1, ch);
    } else {
      throw TypeError(std::string("'") + iterators.type_name() + "' object is not iterable");
    }
  }
  std::string base_literal = script_literal(base);
  if (iters.empty()) return base_literal;
  // The loop variables stand in the script under their script names.
  std::string list_expr = "[";
  for (std::size_t i = 0; i < iters.size(); ++i)
    list_expr += (i ? ", " : "") + script_name(iters[i]);
  list_expr += "]";
  return "(" + base_literal + " + '[' + ','.join(str(v) for v in " + list_expr + ") + ']')";
}

}  // namespace zelmar::grb_emitter
