// Helpers of the data-section tests: running the section on real .mod/.dat text or on hand-built
// declarations, and the names a generated script bound in Python; the AST builders and the Python
// runner are the ones the back end's test folders share.
#pragma once

#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include "ast_builders.hpp"
#include "harness.hpp"
#include "shared_types/value.hpp"

namespace zelmar::sparse_emitter::data_testing {

using namespace test_support;

// What one data section left behind: its lines and the data mapping.
struct Section {
  std::vector<std::string> lines;
  Value data;
};

// Parses `mod` and `dat` with the compiler core and runs the data section of a generator made
// from the result.
Section section_of(const std::string& mod, const std::string& dat);
// The model AST the compiler core makes of `mod` with the (valid) data `dat`.
Value ast_of(const std::string& mod, const std::string& dat);
// The data mapping the .dat parser alone makes of `dat` (no checks against a model).
Value dat(const std::string& text);
// Runs the data section of a generator made from `ast` and `data`.
Section section_with(const Value& ast, const Value& data);

// How a data section failed: the exception's Python type name and message (both empty when it
// did not fail), and the lines written before.
struct Failure {
  std::string type;
  std::string message;
  std::vector<std::string> lines;
};
Failure failure_of(const Value& ast, const Value& data);

// Short forms of Value's containers.
inline Value L(std::initializer_list<Value> items) { return Value::list(items); }
inline Value T(std::initializer_list<Value> items) { return Value::tuple(items); }
inline Value D(std::initializer_list<std::pair<Value, Value>> items) { return Value::dict(items); }

}  // namespace zelmar::sparse_emitter::data_testing
