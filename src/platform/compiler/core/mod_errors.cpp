#include "platform/compiler/core/mod_errors.hpp"

#include "platform/compiler/core/dat_parser.hpp"
#include "shared_types/errors.hpp"
#include "shared_types/utf8.hpp"

namespace zelmar::platform::mod {

namespace {

// Messages cite texts of the model and the data, which may hold anything: bytes that are not
// UTF-8 and control characters show as '?', so the message stays one line of valid text.
std::string printable(std::string_view message) {
  std::string out;
  out.reserve(message.size());
  for (std::size_t i = 0; i < message.size();) {
    char32_t cp = utf8_decode_one(message, i);
    if (cp < 0x20 || cp == 0x7F || (cp >= 0xD800 && cp <= 0xDFFF)) cp = U'?';
    utf8_append(out, cp);
  }
  return out;
}

}  // namespace

std::string describe_at(std::string_view what, std::string_view source, Pos pos,
                        const std::string& message) {
  return format_source_error(what, source, pos.line, pos.column, printable(message));
}

void fail_at(std::string_view what, std::string_view source, Pos pos, const std::string& message) {
  throw SemanticError(describe_at(what, source, pos, message), pos.line, pos.column);
}

const char* op_text(Op op) {
  switch (op) {
    case Op::Add:
      return "+";
    case Op::Sub:
      return "-";
    case Op::Mul:
      return "*";
    case Op::Div:
      return "/";
    case Op::IntDiv:
      return "div";
    case Op::Mod:
      return "mod";
    case Op::Eq:
      return "==";
    case Op::Ne:
      return "!=";
    case Op::Lt:
      return "<";
    case Op::Le:
      return "<=";
    case Op::Gt:
      return ">";
    case Op::Ge:
      return ">=";
    case Op::And:
      return "&&";
    case Op::Or:
      return "||";
    case Op::Implies:
      return "=>";
    case Op::Neg:
      return "-";
    case Op::Plus:
      return "+";
    case Op::Not:
      return "!";
    case Op::None:
      break;
  }
  return "?";
}

}  // namespace zelmar::platform::mod
