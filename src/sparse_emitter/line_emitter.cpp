// The script's line buffer and the recurring semantic errors of the back end.
#include <cstring>

#include "shared_types/pytext.hpp"
#include "sparse_emitter/code_line.hpp"
#include "sparse_emitter/sparse_emitter.hpp"

namespace zelmar::sparse_emitter {

namespace {

// Escapes the characters that would end a physical line of Python source (or make it
// unreadable: NUL).
void append_escaped(std::string& out, const std::string& line) {
  for (char ch : line) {
    switch (ch) {
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\0':
        out += "\\x00";
        break;
      default:
        out += ch;
    }
  }
}

}  // namespace

SemanticError SciPyCSCCodeGenerator::_not_found_error(const Value& what, const Value& name) const {
  return SemanticError("Not found: " + py_str(what) + " '" + py_str(name) + "'");
}

SemanticError SciPyCSCCodeGenerator::_unsupported_type_error(const Value& context,
                                                             const Value& typ) const {
  return SemanticError("Semantic Error: Unsupported " + py_str(context) + " type: " + py_str(typ));
}

SemanticError SciPyCSCCodeGenerator::_unsupported_operator_error(const Value& context,
                                                                 const Value& op) const {
  return SemanticError("Semantic Error: Unsupported operator in " + py_str(context) + ": " +
                       py_str(op));
}

std::string SciPyCSCCodeGenerator::_indent() const {
  return std::string(static_cast<std::size_t>(indent_level > 0 ? indent_level : 0) * 4, ' ');
}

bool has_line_breaking_char(std::string_view line) {
  // Lines of millions of characters come here: each breaking character is looked for with
  // memchr, which reads many bytes at a time.
  return std::memchr(line.data(), '\n', line.size()) != nullptr ||
         std::memchr(line.data(), '\r', line.size()) != nullptr ||
         std::memchr(line.data(), '\0', line.size()) != nullptr;
}

std::string code_line_text(int indent_level, std::string line) {
  const bool clean = !has_line_breaking_char(line);
  if (clean && indent_level <= 0) return line;
  std::string out(static_cast<std::size_t>(indent_level > 0 ? indent_level : 0) * 4, ' ');
  if (clean) {
    out += line;
  } else {
    out.reserve(out.size() + line.size() + 8);
    append_escaped(out, line);
  }
  return out;
}

void SciPyCSCCodeGenerator::_add_code_line(std::string line) {
  scipy_code_lines.push_back(code_line_text(indent_level, std::move(line)));
}

}  // namespace zelmar::sparse_emitter
