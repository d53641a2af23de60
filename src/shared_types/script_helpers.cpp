/*
 * Picks the pieces of embedded Python modules that a script needs and returns them as lines. The
 * constructor reads the modules in order: Scanner splits the text into logical lines and notes the
 * names they read, and read_module groups these into items (imports, constants, definitions) with
 * each bound name in index_. lines() then follows names from the requested entries and writes the
 * items reached, imports first. Text that breaks the expected form or binds a name twice raises
 * std::logic_error. Items hold views into the module texts, which must therefore outlive the
 * object.
 */
#include "shared_types/script_helpers.hpp"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "shared_types/numeric_rules.hpp"
#include "shared_types/script_text.hpp"
#include "shared_types_python.hpp"

namespace zelmar {

namespace {

// Bytes from 0x80 up count as letters, so a UTF-8 identifier outside ASCII stays in one piece.
bool identifier_start(char ch) {
  return (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || ch == '_' ||
         static_cast<unsigned char>(ch) >= 0x80;
}

bool identifier_char(char ch) { return identifier_start(ch) || (ch >= '0' && ch <= '9'); }

// Whether `word` prefixes a string literal (r'', b'', f'', rb'', fr'' ...) and whether it makes
// an f-string.
bool string_prefix(std::string_view word, bool& formatted) {
  if (word.empty() || word.size() > 2) return false;
  formatted = false;
  bool raw = false;
  bool bytes = false;
  for (char ch : word) {
    switch (ch) {
      case 'f':
      case 'F':
        if (formatted) return false;
        formatted = true;
        break;
      case 'r':
      case 'R':
        if (raw) return false;
        raw = true;
        break;
      case 'b':
      case 'B':
        if (bytes) return false;
        bytes = true;
        break;
      case 'u':
      case 'U':
        if (word.size() != 1) return false;
        break;
      default:
        return false;
    }
  }
  return !(formatted && bytes);
}

// One logical line of a module: its physical lines, the indentation of its first one, whether it
// holds code (not only a comment or nothing), whether it begins with a string literal, and the
// names it reads.
struct LogicalLine {
  std::size_t first = 0;
  std::size_t last = 0;
  std::size_t indent = 0;
  bool code = false;
  bool starts_with_string = false;
  std::vector<std::string_view> names;
};

// Reads the logical lines of one module's text: strings (f-strings' braces read as code),
// comments, brackets and continuation lines as Python's tokenizer reads them.
class Scanner {
 public:
  Scanner(std::string_view text, std::string_view module) : text_(text), module_(module) {}

  std::vector<LogicalLine> lines() {
    std::vector<LogicalLine> out;
    while (pos_ < text_.size()) {
      LogicalLine line;
      line.first = line_;
      while (pos_ < text_.size() && text_[pos_] == ' ') {
        ++pos_;
        ++line.indent;
      }
      // Indentation is counted in spaces, so a tab would have no defined width.
      if (pos_ < text_.size() && text_[pos_] == '\t') fail("a tab in an indentation");
      // Blank and comment lines are returned too, with code left false, because read_module
      // decides which statement they belong to.
      if (pos_ >= text_.size() || text_[pos_] == '\n' || text_[pos_] == '#') {
        skip_to_line_end();
        line.last = line_;
        next_line();
        out.push_back(std::move(line));
        continue;
      }
      line.code = true;
      // Points into the local `line` while its code is read; the pointers are set anew for the
      // next line of code.
      names_ = &line.names;
      after_dot_ = false;
      first_token_ = true;
      line.starts_with_string = false;
      starts_with_string_ = &line.starts_with_string;
      code_until_line_end(0);
      line.last = line_;
      next_line();
      out.push_back(std::move(line));
    }
    return out;
  }

 private:
  [[noreturn]] void fail(const std::string& what) const {
    throw std::logic_error("embedded Python module " + std::string(module_) + ", line " +
                           std::to_string(line_ + 1) + ": " + what);
  }

  void skip_to_line_end() {
    while (pos_ < text_.size() && text_[pos_] != '\n') ++pos_;
  }

  void next_line() {
    if (pos_ < text_.size()) {
      ++pos_;
      ++line_;
    }
  }

  // Skips attributes: math.sqrt(x) records math and x. Keywords, local variables and builtins are
  // recorded as well. read_import relies on finding the words import and as here, and lines()
  // ignores names that no item binds.
  void name(std::string_view word) {
    if (!after_dot_) names_->push_back(word);
  }

  // Code to the end of the logical line (depth 0) or, inside an f-string's braces (`closer`
  // '}'), to the brace that closes them or the colon or '!' that begins their format.
  void code_until_line_end(char closer) {
    int depth = 0;
    while (pos_ < text_.size()) {
      const char ch = text_[pos_];
      if (ch == '\n') {
        if (closer) fail("a line feed inside an f-string's braces");
        // The line feed is left unread, for next_line to consume and count.
        if (depth == 0) return;
        // Inside brackets a line feed does not end the logical line, so a call or table spread
        // over several lines stays one statement.
        ++pos_;
        ++line_;
        continue;
      }
      if (ch == '#') {
        if (closer) fail("a comment inside an f-string's braces");
        skip_to_line_end();
        continue;
      }
      if (ch == '\\' && pos_ + 1 < text_.size() && text_[pos_ + 1] == '\n') {
        pos_ += 2;
        ++line_;
        continue;
      }
      if (ch == ' ') {
        ++pos_;
        continue;
      }
      // Taken before the flag is cleared, so that only a string at the very start of the line
      // marks it as a possible docstring.
      const bool first = first_token_;
      first_token_ = false;
      if (ch == '\'' || ch == '"') {
        if (first && starts_with_string_) *starts_with_string_ = true;
        string_literal(false);
        after_dot_ = false;
        continue;
      }
      // Numbers are consumed whole, or the e5 in 1e5 and the x1f in 0x1f would be recorded as
      // names.
      if (ch >= '0' && ch <= '9') {
        number();
        after_dot_ = false;
        continue;
      }
      if (identifier_start(ch)) {
        const std::size_t start = pos_;
        while (pos_ < text_.size() && identifier_char(text_[pos_])) ++pos_;
        const std::string_view word = text_.substr(start, pos_ - start);
        bool formatted = false;
        // A word touching a quote may be a string prefix; then it is not recorded as a name.
        if (pos_ < text_.size() && (text_[pos_] == '\'' || text_[pos_] == '"') &&
            string_prefix(word, formatted)) {
          if (first && starts_with_string_) *starts_with_string_ = true;
          string_literal(formatted);
        } else {
          name(word);
        }
        after_dot_ = false;
        continue;
      }
      ++pos_;
      if (ch == '.') {
        after_dot_ = true;
        continue;
      }
      after_dot_ = false;
      if (ch == '(' || ch == '[' || ch == '{') {
        ++depth;
      } else if (ch == ')' || ch == ']' || ch == '}') {
        if (depth == 0) {
          // The brace has already been stepped over, so string_literal resumes right after the
          // field.
          if (closer == '}' && ch == '}') return;
          fail("a closing bracket without its opening one");
        }
        --depth;
      } else if (closer && depth == 0 && (ch == ':' || ch == '!')) {
        // The format of an f-string's field: to its closing brace (a field inside it is rare
        // enough in these files to refuse).
        while (pos_ < text_.size() && text_[pos_] != '}') {
          if (text_[pos_] == '{' || text_[pos_] == '\n')
            fail("an f-string format this cannot read");
          ++pos_;
        }
        if (pos_ >= text_.size()) fail("an f-string field without its closing brace");
        ++pos_;
        return;
      }
    }
    if (closer) fail("an f-string field without its closing brace");
  }

  void number() {
    while (pos_ < text_.size()) {
      const char ch = text_[pos_];
      // The sign of an exponent belongs to the number, as in 1e-5. After an x the e is a hex
      // digit, so 0xe-1 ends at the minus.
      if ((ch == 'e' || ch == 'E') && pos_ + 1 < text_.size() &&
          (text_[pos_ + 1] == '-' || text_[pos_ + 1] == '+') &&
          !(pos_ > 0 && (text_[pos_ - 1] == 'x' || text_[pos_ - 1] == 'X'))) {
        pos_ += 2;
        continue;
      }
      if (!identifier_char(ch) && ch != '.') return;
      ++pos_;
    }
  }

  // A string literal from its opening quote; an f-string's fields are read as code.
  void string_literal(bool formatted) {
    const char quote = text_[pos_];
    // An empty string '' is not followed by a third quote, so it is opened as a plain string and
    // closed by its second quote.
    const bool triple = text_.substr(pos_, 3) == std::string(3, quote);
    pos_ += triple ? 3 : 1;
    while (true) {
      if (pos_ >= text_.size()) fail("a string without its closing quote");
      const char ch = text_[pos_];
      // Skips the character after the backslash, so an escaped quote does not close the string.
      // Raw strings follow the same rule in Python. An escaped line feed still has to be counted,
      // or later line numbers would be off.
      if (ch == '\\') {
        if (pos_ + 1 < text_.size() && text_[pos_ + 1] == '\n') ++line_;
        pos_ += 2;
        continue;
      }
      if (ch == '\n') {
        if (!triple) fail("a line feed inside a string");
        ++line_;
        ++pos_;
        continue;
      }
      if (ch == quote) {
        if (!triple) {
          ++pos_;
          return;
        }
        if (text_.substr(pos_, 3) == std::string(3, quote)) {
          pos_ += 3;
          return;
        }
        // Fewer than three quotes inside a triple-quoted string are ordinary text.
        ++pos_;
        continue;
      }
      if (formatted && ch == '{') {
        // A doubled brace is a literal one and opens no field.
        if (pos_ + 1 < text_.size() && text_[pos_ + 1] == '{') {
          pos_ += 2;
          continue;
        }
        ++pos_;
        // The field's code tracks its own dots. Names inside it go to the same list, so
        // f"{helper(x)}" makes the statement depend on helper.
        const bool was_after_dot = after_dot_;
        after_dot_ = false;
        code_until_line_end('}');
        after_dot_ = was_after_dot;
        continue;
      }
      ++pos_;
    }
  }

  std::string_view text_;
  std::string_view module_;
  std::size_t pos_ = 0;
  std::size_t line_ = 0;
  std::vector<std::string_view>* names_ = nullptr;
  bool* starts_with_string_ = nullptr;
  bool after_dot_ = false;
  bool first_token_ = false;
};

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

}  // namespace

// The order matters: lines() writes items in the order read, so a constant computed from another
// item must come after it.
std::vector<PythonModule> shared_modules() {
  std::vector<PythonModule> modules = {{"numeric_rules", rules::py_numeric_rules}};
  for (const shared_python::EmbeddedModule& module : shared_python::embedded_modules)
    modules.push_back({module.name, *module.text});
  return modules;
}

ScriptHelpers::ScriptHelpers(std::span<const PythonModule> modules,
                             std::span<const std::string_view> script_imports,
                             std::span<const std::string_view> script_names) {
  Reading reading;
  // Collected before a module is read, so that an import of a module later in the list is already
  // recognised as a sibling's.
  for (const PythonModule& module : modules) reading.siblings.push_back(module.name);
  reading.script_imports = script_imports;
  for (const PythonModule& module : modules) read_module(module, reading);
  // Waits until the modules have all been read, because a sibling's name may be bound by a later
  // one.
  for (const auto& [name, module] : reading.sibling_imports)
    if (!defines(name))
      throw std::logic_error("embedded Python module " + std::string(module) + " imports " +
                             std::string(name) + " from a sibling that does not bind it");
  for (std::string_view name : script_names)
    if (defines(name))
      throw std::logic_error("an embedded Python module binds " + std::string(name) +
                             ", a name of the script's own lines");
}

void ScriptHelpers::check_apart_from_model_names() const {
  for (const auto& [name, item] : index_)
    if (!needs_script_escape(name))
      throw std::logic_error("an embedded Python module binds " + std::string(name) +
                             ", which a model name could be written as: reserve it in "
                             "script_text.cpp");
}

void ScriptHelpers::read_module(const PythonModule& module, Reading& reading) {
  std::vector<std::string_view> physical;
  // Splits at line feeds just as Scanner counts them, so LogicalLine numbers index this vector
  // directly. A line feed at the end of the text adds no empty line.
  for (std::size_t start = 0; start < module.text.size();) {
    std::size_t end = module.text.find('\n', start);
    if (end == std::string_view::npos) end = module.text.size();
    physical.push_back(module.text.substr(start, end - start));
    start = end + 1;
  }
  auto fail = [&module](std::size_t line, const std::string& what) {
    throw std::logic_error("embedded Python module " + std::string(module.name) + ", line " +
                           std::to_string(line + 1) + ": " + what);
  };
  // The statements at the top level: each from its first logical line at indentation 0 to the
  // last line of code before the next one; comment and blank lines wait until the next line of
  // code says whose they are.
  bool first_statement = true;
  std::size_t current = items_.size();  // the definition an indented line continues
  std::vector<std::size_t> pending;
  for (const LogicalLine& line : Scanner(module.text, module.name).lines()) {
    if (!line.code) {
      for (std::size_t i = line.first; i <= line.last; ++i) pending.push_back(i);
      continue;
    }
    if (line.indent > 0) {
      // current equals items_.size() when no definition is open, as at the start and after an
      // import or docstring.
      if (current == items_.size()) fail(line.first, "an indented line outside a definition");
      Item& item = items_[current];
      // Comments and blank lines between two lines of a body belong to that body, so they are
      // kept.
      for (std::size_t i : pending) item.lines.push_back(physical[i]);
      pending.clear();
      for (std::size_t i = line.first; i <= line.last; ++i) item.lines.push_back(physical[i]);
      item.reads.insert(item.reads.end(), line.names.begin(), line.names.end());
      continue;
    }
    // A new statement: the comment lines right above it (no blank line between) are its own.
    std::vector<std::string_view> leading;
    for (std::size_t k = pending.size(), next = line.first; k > 0; --k) {
      const std::size_t at = pending[k - 1];
      if (at + 1 != next || physical[at].empty() || physical[at][0] != '#') break;
      leading.insert(leading.begin(), physical[at]);
      next = at;
    }
    pending.clear();
    // The index the new item will get once it is pushed below.
    current = items_.size();
    const bool docstring = first_statement && line.starts_with_string;
    first_statement = false;
    if (docstring) continue;
    const std::string_view first = physical[line.first];
    if (first.starts_with("import ") || first.starts_with("from ")) {
      read_import(module, first, line.names, line.first == line.last, line.first, reading);
      // read_import may have added an item; moving past it keeps an indented line from being
      // attached to an import.
      current = items_.size();
      continue;
    }
    Item item;
    item.module = module.name;
    item.lines = std::move(leading);
    for (std::size_t i = line.first; i <= line.last; ++i) item.lines.push_back(physical[i]);
    item.reads = line.names;
    std::size_t at = 0;
    // The bound name starts after the four characters of "def " or the six of "class "; for a
    // constant it starts the line.
    if (first.starts_with("def ")) at = 4;
    if (first.starts_with("class ")) at = 6;
    std::size_t end = at;
    while (end < first.size() && identifier_char(first[end])) ++end;
    const std::string_view bound = first.substr(at, end - at);
    const std::string_view after = trimmed(first.substr(end));
    // LIMIT = 3 passes with LIMIT bound and "= 3" after it. A comparison, a decorator, an
    // annotated name or a target of several names is refused, since index_ could not tell what it
    // binds.
    if (bound.empty() || !identifier_start(bound[0]) ||
        (at == 0 && (!after.starts_with("=") || after.starts_with("=="))))
      fail(line.first,
           "a statement other than an import, a constant or a definition: " + std::string(first));
    // Must precede bind, which ties the name to the last item.
    items_.push_back(std::move(item));
    bind(bound, module, line.first, reading);
  }
}

void ScriptHelpers::bind(std::string_view name, const PythonModule& module, std::size_t line,
                         Reading& reading) {
  // Names bound by the script's own imports count as taken too, so a helper cannot replace one of
  // them in the script.
  if (index_.count(name) || std::find(reading.script_bound.begin(), reading.script_bound.end(),
                                      name) != reading.script_bound.end())
    throw std::logic_error("embedded Python module " + std::string(module.name) + ", line " +
                           std::to_string(line + 1) + ": the name " + std::string(name) +
                           " is bound twice");
  index_.emplace(name, items_.size() - 1);
  items_.back().binds.push_back(name);
}

void ScriptHelpers::read_import(const PythonModule& module, std::string_view source,
                                std::span<const std::string_view> words, bool one_line,
                                std::size_t line, Reading& reading) {
  auto fail = [&module, line](const std::string& what) {
    throw std::logic_error("embedded Python module " + std::string(module.name) + ", line " +
                           std::to_string(line + 1) + ": " + what);
  };
  std::string_view statement = source;
  // A trailing comment is cut so that equal imports compare equal whatever is noted beside them.
  const std::size_t hash = statement.find('#');
  if (hash != std::string_view::npos) statement = statement.substr(0, hash);
  statement = trimmed(statement);
  std::string_view from;
  if (statement.starts_with("from ")) {
    const std::size_t import = statement.find(" import");
    if (import == std::string_view::npos) fail("an import this cannot read");
    from = trimmed(statement.substr(5, import - 5));
  }
  // The names bound: those after the word `import`, each replaced by the one after `as`.
  std::vector<std::string_view> names;
  // words comes from Scanner, which drops names after a dot, so `import os.path` binds os, as in
  // Python. `from math import inf, nan as n` gives inf and n.
  const auto import = std::find(words.begin(), words.end(), std::string_view("import"));
  if (import == words.end()) fail("an import this cannot read");
  for (auto it = import + 1; it != words.end(); ++it) {
    if (*it == "as") {
      if (names.empty() || it + 1 == words.end()) fail("an import this cannot read");
      // A sibling's definition is written under its own name, so an alias would be unbound in the
      // script.
      if (!from.empty() && std::find(reading.siblings.begin(), reading.siblings.end(), from) !=
                               reading.siblings.end())
        fail("a sibling's name imported as another: " + std::string(*(it + 1)));
      names.back() = *++it;
      continue;
    }
    names.push_back(*it);
  }
  if (names.empty()) fail("an import this cannot read");
  if (!from.empty() &&
      std::find(reading.siblings.begin(), reading.siblings.end(), from) != reading.siblings.end()) {
    // The sibling's definition stands in the same script, under its own name.
    for (std::string_view name : names) reading.sibling_imports.emplace_back(name, module.name);
    return;
  }
  // The item keeps the first line of the statement, so an import that runs on would be cut short.
  // A sibling's import is not written out and may span lines.
  if (!one_line) fail("an import over more than one line of a module that is not a sibling");
  // The statement exactly as the script's own lines write it is theirs.
  if (std::find(reading.script_imports.begin(), reading.script_imports.end(), statement) !=
      reading.script_imports.end()) {
    // The script already contains the statement, so no item is made, but its names are reserved
    // against later bindings.
    reading.script_bound.insert(reading.script_bound.end(), names.begin(), names.end());
    return;
  }
  // The same import in another module is one statement of the script.
  bool known = false;
  for (std::string_view name : names) {
    const auto it = index_.find(name);
    if (it == index_.end()) continue;
    const Item& other = items_[it->second];
    // Import items hold exactly one line, the trimmed statement, so comparing the last line
    // compares the whole import. Any other earlier binding of the name is a clash.
    if (!other.import || other.lines.back() != statement)
      fail("the name " + std::string(name) + " is bound twice");
    known = true;
  }
  if (known) return;
  Item item;
  item.module = module.name;
  item.import = true;
  item.lines.push_back(statement);
  items_.push_back(std::move(item));
  // The names share the one item just pushed, so wanting one of them writes the whole statement.
  for (std::string_view name : names) bind(name, module, line, reading);
}

std::vector<std::string> ScriptHelpers::lines(std::span<const std::string_view> entries) const {
  std::vector<bool> written(items_.size(), false);
  return lines(entries, written);
}

// `written` carries over between calls: an item marked there is not written again, so a script can
// take its helpers in several portions. An empty vector is a valid start.
std::vector<std::string> ScriptHelpers::lines(std::span<const std::string_view> entries,
                                              std::vector<bool>& written) const {
  written.resize(items_.size(), false);
  std::vector<bool> wanted(items_.size(), false);
  std::vector<std::size_t> todo;
  auto want = [&](std::string_view name) {
    const auto it = index_.find(name);
    if (it == index_.end()) return false;
    // An item is queued once, so definitions that refer to each other do not loop. What a written
    // item reads was reached in the call that wrote it, so it need not be followed again.
    if (!wanted[it->second] && !written[it->second]) {
      wanted[it->second] = true;
      todo.push_back(it->second);
    }
    return true;
  };
  // An unknown entry is an error, while an unknown name among an item's reads is ignored below,
  // since those include keywords, locals and builtins.
  for (std::string_view entry : entries)
    if (!want(entry))
      throw std::logic_error("no embedded Python module defines " + std::string(entry));
  while (!todo.empty()) {
    const std::size_t at = todo.back();
    todo.pop_back();
    for (std::string_view name : items_[at].reads) want(name);
  }
  // A blank line between two definitions, unless both are constants (one line each, below
  // their comment lines): a run of constants reads as one block.
  auto constant = [this](std::size_t i) {
    const Item& item = items_[i];
    // The empty tests come first because the last line's first character is read next. A bracket
    // in that line also counts against a constant, so a table such as X = (1, 2) is set apart by
    // blank lines.
    return item.lines.empty() || item.lines.back().empty() ||
           (item.lines.back()[0] != ' ' && item.lines.back()[0] != ')' &&
            std::none_of(item.lines.begin(), item.lines.end(),
                         [](std::string_view line) {
                           return line.starts_with("def ") || line.starts_with("class ");
                         }) &&
            item.lines.back().find_first_of("([{") == std::string_view::npos);
  };
  std::vector<std::string> out;
  // Imports go first, so that names used while the script loads are already bound.
  for (bool imports : {true, false}) {
    // items_.size() means nothing has been written in this pass, so no blank line precedes the
    // first item.
    std::size_t last = items_.size();
    for (std::size_t i = 0; i < items_.size(); ++i) {
      if (!wanted[i] || items_[i].import != imports) continue;
      written[i] = true;
      if (!imports && last != items_.size() && !(constant(last) && constant(i))) out.emplace_back();
      last = i;
      for (std::string_view text : items_[i].lines) out.emplace_back(text);
    }
    // Separates the imports from the definitions; if none follow, the loop at the end removes it.
    if (imports && last != items_.size()) out.emplace_back();
  }
  // A blank line the last definition's body held at its end is not the script's.
  while (!out.empty() && trimmed(out.back()).empty()) out.pop_back();
  return out;
}

}  // namespace zelmar
