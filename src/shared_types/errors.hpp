// The exception kinds of the system, with Python's names; what() is Python's str(e).
#pragma once

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "shared_types/value.hpp"

namespace zelmar {

// A place in the model text: 1-based line and column.
struct SourcePos {
  int line = 0;
  int column = 0;
};

// Base of every exception the back ends and platform layers raise. `type_name()` is the Python
// class name ("ValueError", "SemanticError", ...).
//
// An error raised while a back end lowers a node of the model (a declaration, the objective, a
// constraint) is marked with that node's place in the model text; the compiler core then shows
// it with the quoted line, as it shows its own errors: what() becomes that display, message()
// stays the text the error was raised with.
class PyError : public std::runtime_error {
 public:
  PyError(std::string type_name, const std::string& message)
      : std::runtime_error(message), type_name_(std::move(type_name)) {}
  const std::string& type_name() const noexcept { return type_name_; }

  const char* what() const noexcept override {
    return shown_ ? shown_->c_str() : std::runtime_error::what();
  }
  // The text the error was raised with, without any display of its place.
  const char* message() const noexcept { return std::runtime_error::what(); }

  // Where in the model the error arose; the innermost node marks it, an outer one leaves it.
  const std::optional<SourcePos>& source_pos() const noexcept { return source_pos_; }
  void mark_source_pos(SourcePos pos) noexcept {
    if (!source_pos_) source_pos_ = pos;
  }
  // Settles the place as `pos` and replaces what() by `shown` (the message with that place);
  // message() is unchanged.
  void show_at(SourcePos pos, std::string shown) {
    source_pos_ = pos;
    shown_ = std::make_shared<const std::string>(std::move(shown));
  }

 private:
  std::string type_name_;
  std::optional<SourcePos> source_pos_;
  // Shared, so that copying the exception (as throwing does) cannot fail.
  std::shared_ptr<const std::string> shown_;
};

// The arguments are class names, which parentheses would not allow.
// NOLINTBEGIN(bugprone-macro-parentheses)
#define ZELMAR_DEFINE_PY_ERROR(Name, Base)                                   \
  class Name : public Base {                                                 \
   public:                                                                   \
    explicit Name(const std::string& message = "") : Base(#Name, message) {} \
                                                                             \
   protected:                                                                \
    Name(std::string type_name, const std::string& message)                  \
        : Base(std::move(type_name), message) {}                             \
  };
// NOLINTEND(bugprone-macro-parentheses)

class PyException : public PyError {
 public:
  using PyError::PyError;
};

ZELMAR_DEFINE_PY_ERROR(ValueError, PyException)
ZELMAR_DEFINE_PY_ERROR(TypeError, PyException)
ZELMAR_DEFINE_PY_ERROR(NotImplementedError, PyException)
ZELMAR_DEFINE_PY_ERROR(RuntimeError, PyException)
ZELMAR_DEFINE_PY_ERROR(ZeroDivisionError, PyException)
ZELMAR_DEFINE_PY_ERROR(OverflowError, PyException)
ZELMAR_DEFINE_PY_ERROR(IndexError, PyException)
ZELMAR_DEFINE_PY_ERROR(AttributeError, PyException)
ZELMAR_DEFINE_PY_ERROR(RecursionError, PyException)
ZELMAR_DEFINE_PY_ERROR(OSError, PyException)
ZELMAR_DEFINE_PY_ERROR(FileNotFoundError, OSError)
ZELMAR_DEFINE_PY_ERROR(TimeoutError, OSError)
ZELMAR_DEFINE_PY_ERROR(UnicodeDecodeError, ValueError)
ZELMAR_DEFINE_PY_ERROR(UnicodeEncodeError, ValueError)
ZELMAR_DEFINE_PY_ERROR(MemoryError, PyException)

#undef ZELMAR_DEFINE_PY_ERROR

// KeyError: str(e) is repr(key), as Python prints it.
class KeyError : public PyException {
 public:
  explicit KeyError(const Value& key);
  const Value& key() const noexcept { return key_; }

 private:
  Value key_;
};

// SyntaxError of the literal reader: message plus 1-based line and column (offset).
class SyntaxError : public PyException {
 public:
  SyntaxError(const std::string& message, int lineno = 0, int offset = 0)
      : PyException("SyntaxError", message), lineno_(lineno), offset_(offset) {}
  int lineno() const noexcept { return lineno_; }
  int offset() const noexcept { return offset_; }

 protected:
  SyntaxError(std::string type_name, const std::string& message, int lineno, int offset)
      : PyException(std::move(type_name), message), lineno_(lineno), offset_(offset) {}

 private:
  int lineno_;
  int offset_;
};

// Python's IndentationError (a SyntaxError), e.g. "unexpected indent".
class IndentationError : public SyntaxError {
 public:
  IndentationError(const std::string& message, int lineno = 0, int offset = 0)
      : SyntaxError("IndentationError", message, lineno, offset) {}
};

// The compiler core's error for model and data faults: a message and, optionally, the model line.
class SemanticError : public PyException {
 public:
  explicit SemanticError(const std::string& message, std::optional<int> lineno = std::nullopt)
      : PyException("SemanticError", message), lineno_(lineno) {}
  SemanticError(const std::string& message, std::optional<int> lineno, std::optional<int> column)
      : PyException("SemanticError", message), lineno_(lineno), column_(column) {}
  const std::optional<int>& lineno() const noexcept { return lineno_; }
  const std::optional<int>& column() const noexcept { return column_; }

 private:
  std::optional<int> lineno_;
  std::optional<int> column_;
};

}  // namespace zelmar
