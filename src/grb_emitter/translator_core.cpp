// Expression translator: dispatch by node type and the handlers of literals and operators.
#include "grb_emitter/grb_emitter.hpp"

namespace zelmar::grb_emitter {

namespace {
[[noreturn]] void not_built(const char* what) {
  throw NotImplementedError(std::string(what) + " not built yet");
}
}  // namespace

Value GurobiCodeGenerator::_traverse_expression(const Value&, const IteratorMap&, bool) {
  not_built("_traverse_expression");
}
std::string GurobiCodeGenerator::_expression_text(const Value&, const IteratorMap&, bool) {
  not_built("_expression_text");
}
std::string GurobiCodeGenerator::_result_text(const Value&) { not_built("_result_text"); }
Value GurobiCodeGenerator::_expr_number(const Value&, const IteratorMap&, bool) {
  not_built("_expr_number");
}
Value GurobiCodeGenerator::_expr_string_literal(const Value&, const IteratorMap&, bool) {
  not_built("_expr_string_literal");
}
Value GurobiCodeGenerator::_expr_boolean_literal(const Value&, const IteratorMap&, bool) {
  not_built("_expr_boolean_literal");
}
Value GurobiCodeGenerator::_expr_parenthesized_expression(const Value&, const IteratorMap&, bool) {
  not_built("_expr_parenthesized_expression");
}
Value GurobiCodeGenerator::_expr_and(const Value&, const IteratorMap&, bool) {
  not_built("_expr_and");
}
Value GurobiCodeGenerator::_expr_or(const Value&, const IteratorMap&, bool) {
  not_built("_expr_or");
}
Value GurobiCodeGenerator::_expr_not(const Value&, const IteratorMap&, bool) {
  not_built("_expr_not");
}
Value GurobiCodeGenerator::_expr_uminus(const Value&, const IteratorMap&, bool) {
  not_built("_expr_uminus");
}
Value GurobiCodeGenerator::_expr_conditional(const Value&, const IteratorMap&, bool) {
  not_built("_expr_conditional");
}
Value GurobiCodeGenerator::_expr_funcall(const Value&, const IteratorMap&, bool) {
  not_built("_expr_funcall");
}
Value GurobiCodeGenerator::_expr_minl(const Value&, const IteratorMap&, bool) {
  not_built("_expr_minl");
}
Value GurobiCodeGenerator::_expr_maxl(const Value&, const IteratorMap&, bool) {
  not_built("_expr_maxl");
}
Value GurobiCodeGenerator::_expr_name(const Value&, const IteratorMap&, bool) {
  not_built("_expr_name");
}
Value GurobiCodeGenerator::_expr_binop(const Value&, const IteratorMap&, bool) {
  not_built("_expr_binop");
}
Value GurobiCodeGenerator::_expr_indexed_name(const Value&, const IteratorMap&, bool) {
  not_built("_expr_indexed_name");
}
Value GurobiCodeGenerator::_expr_field_access(const Value&, const IteratorMap&, bool) {
  not_built("_expr_field_access");
}
bool GurobiCodeGenerator::_expr_depends_on_decision_var(const Value&) {
  not_built("_expr_depends_on_decision_var");
}
Value GurobiCodeGenerator::_find_declaration_by_name(const std::string&) {
  not_built("_find_declaration_by_name");
}
Value GurobiCodeGenerator::_find_declaration_by_name(const std::string&,
                                                     const std::vector<std::string>&) {
  not_built("_find_declaration_by_name");
}
bool GurobiCodeGenerator::_is_data_array(const std::string&) { not_built("_is_data_array"); }

}  // namespace zelmar::grb_emitter
