/*
 * Builds generators from model text up to the point where their columns exist, and lets a test
 * read or overwrite the bounds of those columns. Both builders run the data section before the
 * column builder and build no constraint rows. A column name is turned into a position in the
 * bounds list through var_indices, so a name without a column throws instead of touching another
 * entry. Recorded bounds live apart from that list, under keys that are not checked against the
 * columns.
 */
#include "bounds_test_support.hpp"

#include <stdexcept>

namespace zelmar::sparse_emitter::bounds_test {

namespace {

std::size_t column(const SciPyCSCCodeGenerator& gen, const std::string& name) {
  const std::int64_t* pos = gen.var_indices.find(name);
  if (!pos) throw std::runtime_error("no column " + name);
  return static_cast<std::size_t>(*pos);
}

// No data text: the model has no .dat at all.
std::pair<Value, Value> parsed(const std::string& mod, const std::string& dat) {
  return dat.empty() ? parse(mod) : parse(mod, dat);
}

}  // namespace

std::unique_ptr<SciPyCSCCodeGenerator> columns_of(const std::string& mod, const std::string& dat) {
  auto [ast, data] = parsed(mod, dat);
  auto gen = std::make_unique<SciPyCSCCodeGenerator>(ast, data);
  gen->_generate_data_declarations(gen->data_dict);
  gen->_build_variables();
  return gen;
}

std::vector<BoundPair> declared_bounds_of(const std::string& mod, const std::string& dat) {
  auto [parsed_ast, data] = parsed(mod, dat);
  // The constraints are emptied on a clone, so the parsed model itself stays as it was.
  Value ast = parsed_ast.clone();
  ast.set("constraints", Value::list());
  SciPyCSCCodeGenerator gen(ast, data);
  gen._generate_data_declarations(gen.data_dict);
  gen._build_variables();
  return gen.bounds;
}

Value constraint_node(const SciPyCSCCodeGenerator& gen, std::size_t k) {
  return gen.ast.at("constraints")[k];
}

std::string bounds_text(const std::vector<BoundPair>& bounds) {
  std::vector<Value> entries;
  for (const BoundPair& b : bounds) entries.push_back(Value::list({b.lower, b.upper}));
  return py_repr(Value::list(std::move(entries)));
}

std::string bounds_of(const SciPyCSCCodeGenerator& gen, const std::string& name) {
  const BoundPair& b = gen.bounds.at(column(gen, name));
  return py_repr(Value::list({b.lower, b.upper}));
}

void set_bounds(SciPyCSCCodeGenerator& gen, const std::string& name, Value lower, Value upper) {
  gen.bounds.at(column(gen, name)) = BoundPair{std::move(lower), std::move(upper)};
}

void record_bounds(SciPyCSCCodeGenerator& gen, const std::string& key, Value lower, Value upper) {
  // Both tables are created even when one side is None, so a later lookup on that side finds no
  // entry instead of an empty optional. A None side also leaves an earlier record under the key in
  // place.
  if (!gen._collected_lbs) gen._collected_lbs.emplace();
  if (!gen._collected_ubs) gen._collected_ubs.emplace();
  if (!lower.is_none()) gen._collected_lbs->set(key, lower.as_float());
  if (!upper.is_none()) gen._collected_ubs->set(key, upper.as_float());
}

}  // namespace zelmar::sparse_emitter::bounds_test
