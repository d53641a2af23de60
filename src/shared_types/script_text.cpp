#include "shared_types/script_text.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <unordered_set>
#include <vector>

#include "shared_types/errors.hpp"
#include "shared_types/pytext.hpp"
#include "shared_types/script_text_chars.hpp"
#include "shared_types/work_stop.hpp"

namespace zelmar {

namespace {

// Python's keywords, which cannot be assigned or used as names at all.
constexpr std::array<std::string_view, 35> kPythonKeywords = {
    "False", "None",     "True",  "and",    "as",   "assert", "async",  "await",    "break",
    "class", "continue", "def",   "del",    "elif", "else",   "except", "finally",  "for",
    "from",  "global",   "if",    "import", "in",   "is",     "lambda", "nonlocal", "not",
    "or",    "pass",     "raise", "return", "try",  "while",  "with",   "yield"};

// Names a script must keep besides the keywords: builtins are called by the script (and by Python
// itself, e.g. Exception in the except clause); the script names are bound by the script's own
// lines.
constexpr std::array kReservedNames = {
    // builtins (site's helpers included; names of newer Pythons too)
    "ArithmeticError", "AssertionError", "AttributeError", "BaseException", "BaseExceptionGroup",
    "BlockingIOError", "BrokenPipeError", "BufferError", "BytesWarning", "ChildProcessError",
    "ConnectionAbortedError", "ConnectionError", "ConnectionRefusedError", "ConnectionResetError",
    "DeprecationWarning", "EOFError", "Ellipsis", "EncodingWarning", "EnvironmentError",
    "Exception", "ExceptionGroup", "FileExistsError", "FileNotFoundError", "FloatingPointError",
    "FutureWarning", "GeneratorExit", "IOError", "ImportError", "ImportWarning", "IndentationError",
    "IndexError", "InterruptedError", "IsADirectoryError", "KeyError", "KeyboardInterrupt",
    "LookupError", "MemoryError", "ModuleNotFoundError", "NameError", "NotADirectoryError",
    "NotImplemented", "NotImplementedError", "OSError", "OverflowError",
    "PendingDeprecationWarning", "PermissionError", "ProcessLookupError", "PythonFinalizationError",
    "RecursionError", "ReferenceError", "ResourceWarning", "RuntimeError", "RuntimeWarning",
    "StopAsyncIteration", "StopIteration", "SyntaxError", "SyntaxWarning", "SystemError",
    "SystemExit", "TabError", "TimeoutError", "TypeError", "UnboundLocalError",
    "UnicodeDecodeError", "UnicodeEncodeError", "UnicodeError", "UnicodeTranslateError",
    "UnicodeWarning", "UserWarning", "ValueError", "Warning", "ZeroDivisionError", "abs", "aiter",
    "all", "anext", "any", "ascii", "bin", "bool", "breakpoint", "bytearray", "bytes", "callable",
    "chr", "classmethod", "compile", "complex", "copyright", "credits", "delattr", "dict", "dir",
    "divmod", "enumerate", "eval", "exec", "exit", "filter", "float", "format", "frozenset",
    "getattr", "globals", "hasattr", "hash", "help", "hex", "id", "input", "int", "isinstance",
    "issubclass", "iter", "len", "license", "list", "locals", "map", "max", "memoryview", "min",
    "next", "object", "oct", "open", "ord", "pow", "print", "property", "quit", "range", "repr",
    "reversed", "round", "set", "setattr", "slice", "sorted", "staticmethod", "str", "sum", "super",
    "tuple", "type", "vars", "zip",
    // names the generated script binds
    "np", "time", "linprog", "csr_matrix", "results_container", "sense", "c", "objective_offset",
    "A_eq", "b_eq", "A_ub", "b_ub", "A_eq_rows", "A_eq_cols", "A_eq_data", "A_ub_rows", "A_ub_cols",
    "A_ub_data", "var_names", "bounds", "integrality", "results", "res", "start_time", "end_time",
    "status_map", "status_str", "solution", "objective_value", "stats", "name", "i", "v", "e",
    "scipy", "highs_options", "probe", "assumed_bound_check",
    // names the generated Gurobi script binds or calls
    "gp", "gurobipy", "GRB", "itertools", "math", "_safe_get", "model",
    // names the helper modules bind (src/*/python), which a script carries, their imports too
    "cached_property", "vstack", "warnings", "FIXED_AT_ONCE", "OptimizeWarning", "Program",
    "Search", "TieRows", "assumed_bound_search", "branches", "breaking_rows", "broken_at",
    "broken_rows", "check_at_whole_values", "check_margins", "children", "cut_nothing",
    "decided_answer", "every_column_bounded", "free_columns", "highs_solve", "highs_unproven_note",
    "infeasible", "integrality_check", "margin_check", "node_bounds", "node_solve", "proven",
    "holds_at_whole_values", "objective_noise", "polished", "presolve_options", "program_nonzeros",
    "print_point", "pruned", "row_blocks", "row_room", "row_spread", "said", "say_how_found",
    "say_unproven", "search_failed", "search_found", "search_past_assumed_bounds", "settled_answer",
    "shape_of", "slipped", "small_program_checked", "solve_again_ways", "solve_error",
    "solved_again", "solved_nodes", "tight_room", "unproven_note"};

// Prefixes of the names that the generated scripts make up for their own variables (lists and
// 0/1 variables of reified comparisons, implication flags, the 0/1 columns of connectives, the
// helpers' constants and the generator's placeholders): no model name that begins so is written
// raw.
constexpr std::array kReservedPrefixes = {
    "_zm",   "_ZM",   "_Zm",   "__",   "_cmp_", "cmp_aux_", "implication_flag_",
    "not_b", "cmp_b", "and_b", "or_b", "lit_b"};

const std::unordered_set<std::string_view>& reserved_set() {
  static const std::unordered_set<std::string_view> set = [] {
    std::unordered_set<std::string_view> names(kReservedNames.begin(), kReservedNames.end());
    names.insert(kPythonKeywords.begin(), kPythonKeywords.end());
    return names;
  }();
  return set;
}

bool is_ascii_identifier(std::string_view s) {
  if (s.empty()) return false;
  auto head = [](char ch) {
    return ch == '_' || (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z');
  };
  if (!head(s[0])) return false;
  return std::all_of(s.begin() + 1, s.end(),
                     [&](char ch) { return head(ch) || (ch >= '0' && ch <= '9'); });
}

// Room that float_literal_chars needs.
constexpr std::size_t kFloatLiteralRoom = kFloatReprMax + 16;

// Python's repr nests as deep as the value; a limit keeps a hostile value from exhausting the
// stack (Python itself raises RecursionError there).
constexpr int kMaxLiteralDepth = 900;

// A list or tuple of ints and floats alone (the rows of a data table): written at a pointer. False,
// writing nothing, for any other sequence.
bool number_sequence_to(std::string& out, const Value& v);

void literal_to(std::string& out, const Value& v, std::vector<const void*>& open, int depth) {
  switch (v.kind()) {
    case Kind::Float:
      append_float_literal(out, v.as_float());
      return;
    case Kind::List:
    case Kind::Tuple:
    case Kind::Dict:
      break;
    default:
      py_repr_to(out, v);
      return;
  }
  if (depth > kMaxLiteralDepth)
    throw RecursionError("maximum recursion depth exceeded while writing a value into the script");
  const void* id = v.identity();
  if (std::find(open.begin(), open.end(), id) != open.end())
    throw ValueError("a value that contains itself cannot be written into the script");
  open.push_back(id);
  if (v.is_dict()) {
    out += '{';
    bool first = true;
    for (const auto& kv : v.as_dict()) {
      poll_stop();
      if (!first) out += ", ";
      first = false;
      literal_to(out, kv.first, open, depth + 1);
      out += ": ";
      literal_to(out, kv.second, open, depth + 1);
    }
    out += '}';
  } else if (!number_sequence_to(out, v)) {
    const auto& items = v.items();
    out += v.is_list() ? '[' : '(';
    for (std::size_t i = 0; i < items.size(); ++i) {
      poll_stop();
      if (i) out += ", ";
      literal_to(out, items[i], open, depth + 1);
    }
    if (v.is_tuple() && items.size() == 1) out += ',';
    out += v.is_list() ? ']' : ')';
  }
  open.pop_back();
}

}  // namespace

void append_float_literal(std::string& out, double d) {
  if (std::isnan(d)) {
    out += "float('nan')";
  } else if (std::isinf(d)) {
    out += d > 0 ? "float('inf')" : "float('-inf')";
  } else {
    py_float_repr_to(out, d);
  }
}

std::string float_literal(double d) {
  std::string s;
  append_float_literal(s, d);
  return s;
}

void append_script_literal(std::string& out, const Value& v) {
  std::vector<const void*> open;
  literal_to(out, v, open, 0);
}

std::string script_literal(const Value& v) {
  std::string s;
  append_script_literal(s, v);
  return s;
}

char* float_literal_chars(char* p, double d) {
  if (d == std::trunc(d) && std::fabs(d) < 1e15 && !(d == 0.0 && std::signbit(d))) {
    p = std::to_chars(p, p + 24, static_cast<std::int64_t>(d)).ptr;
    p[0] = '.';
    p[1] = '0';
    return p + 2;
  }
  if (!std::isfinite(d)) {
    std::string text;
    append_float_literal(text, d);
    return std::copy(text.begin(), text.end(), p);
  }
  return py_float_repr_chars(p, d);
}

namespace {

bool number_sequence_to(std::string& out, const Value& v) {
  const std::vector<Value>& items = v.items();
  for (const Value& x : items)
    if (x.kind() != Kind::Int && x.kind() != Kind::Float) return false;
  // Items are formatted into a block on the stack that reaches `out` when it fills.
  char block[4096];
  char* p = block;
  auto flush = [&] {
    out.append(block, static_cast<std::size_t>(p - block));
    p = block;
  };
  *p++ = v.is_list() ? '[' : '(';
  for (std::size_t i = 0; i < items.size(); ++i) {
    // A list of millions of numbers: a stop asked for may end its writing.
    poll_stop();
    if (static_cast<std::size_t>(block + sizeof block - p) < kFloatLiteralRoom + 4) flush();
    if (i) {
      *p++ = ',';
      *p++ = ' ';
    }
    const Value& x = items[i];
    if (x.kind() == Kind::Int)
      p = std::to_chars(p, p + 22, x.as_int()).ptr;
    else
      p = float_literal_chars(p, x.as_float());
  }
  if (v.is_tuple() && items.size() == 1) *p++ = ',';
  *p++ = v.is_list() ? ']' : ')';
  flush();
  return true;
}

}  // namespace

namespace {

bool has_derived_suffix(std::string_view name) {
  auto ends_with = [&](std::string_view suffix) {
    return name.size() >= suffix.size() && name.substr(name.size() - suffix.size()) == suffix;
  };
  return ends_with("_index") || ends_with("_data");
}

}  // namespace

bool is_python_keyword(std::string_view name) {
  return std::find(kPythonKeywords.begin(), kPythonKeywords.end(), name) != kPythonKeywords.end();
}

bool needs_script_escape(std::string_view name) {
  if (!is_ascii_identifier(name)) return true;
  if (has_derived_suffix(name)) return true;
  for (std::string_view prefix : kReservedPrefixes)
    if (name.substr(0, prefix.size()) == prefix) return true;
  return reserved_set().count(name) != 0;
}

std::string script_name(std::string_view model_name) {
  if (!needs_script_escape(model_name)) return std::string(model_name);
  if (is_ascii_identifier(model_name) && has_derived_suffix(model_name))
    return "_zmv_" + std::string(model_name) + "_";
  if (is_ascii_identifier(model_name)) return "_zm_" + std::string(model_name);
  static const char hex[] = "0123456789abcdef";
  std::string out = "_zmx";
  out.reserve(4 + model_name.size() * 2);
  for (unsigned char b : model_name) {
    out += hex[b >> 4];
    out += hex[b & 15];
  }
  return out;
}

std::string derived_script_name(std::string_view model_name, std::string_view suffix) {
  if (suffix != "_index" && suffix != "_data")
    throw ValueError("derived script names end in _index or _data, not " + std::string(suffix));
  std::string name = script_name(model_name) + std::string(suffix);
  // Every reserved name that ends in a suffix has a reserved base, so this cannot happen; the
  // check keeps a later addition to the reserved list from silently breaking that.
  if (reserved_set().count(name))
    throw RuntimeError("derived script name " + name + " is reserved");
  return name;
}

}  // namespace zelmar
