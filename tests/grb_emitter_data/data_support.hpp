// Helpers of the Gurobi data-section tests: the section run on a model AST and data mapping (by
// hand or from .mod/.dat text through the compiler core), what it failed with, and the names its
// lines bind when Python runs them.
#pragma once

#include <initializer_list>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "ast_builders.hpp"
#include "harness.hpp"
#include "shared_types/value.hpp"

namespace zelmar::grb_emitter::data_testing {

using namespace sparse_emitter::test_support;

// What one data section left behind.
struct Section {
  std::vector<std::string> lines;
  Value data;  // the data mapping after the section's rewrites
  std::set<std::string> dict_params;
  // The lines joined, as the script holds them.
  std::string text() const;
};

Section section_with(const Value& ast, const Value& data);
// The section of the AST and data the compiler core makes of `mod` and `dat`.
Section section_of(const std::string& mod, const std::string& dat);
// "Type: message" of the exception the section raises, or "no error".
std::string failure_with(const Value& ast, const Value& data);
std::string failure_of(const std::string& mod, const std::string& dat);

// Short forms of Value's containers and of declarations.
inline Value L(std::initializer_list<Value> items) { return Value::list(items); }
inline Value T(std::initializer_list<Value> items) { return Value::tuple(items); }
inline Value D(std::initializer_list<std::pair<Value, Value>> items) { return Value::dict(items); }
inline Value model(std::vector<Value> decls) {
  return node({{"declarations", list(std::move(decls))}});
}
inline Value set_dim(const std::string& s) {
  return node({{"type", "named_set_dimension"}, {"name", s}});
}
inline Value range_dim(const std::string& r, std::int64_t start, std::int64_t end) {
  return node(
      {{"type", "named_range_dimension"}, {"name", r}, {"start", num(start)}, {"end", num(end)}});
}
inline Value range_index(std::int64_t start, std::int64_t end) {
  return node({{"type", "range_index"}, {"start", num(start)}, {"end", num(end)}});
}
inline Value param(const std::string& n, std::vector<Value> dims) {
  return node(
      {{"type", "parameter_external_indexed"}, {"name", n}, {"dimensions", list(std::move(dims))}});
}
inline Value typed_set(const std::string& n, Value value = Value()) {
  Value d = node({{"type", "typed_set"}, {"name", n}});
  if (!value.is_none()) d.set("value", value);
  return d;
}
inline Value inline_range(const std::string& n, Value start, Value end) {
  return node({{"type", "range_declaration_inline"}, {"name", n}, {"start", start}, {"end", end}});
}

}  // namespace zelmar::grb_emitter::data_testing
