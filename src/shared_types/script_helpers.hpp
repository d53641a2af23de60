// The helpers a generated script carries: the top-level definitions of the Python modules the
// programs embed at build time (src/*/python/*.py, cmake/EmbedPython.cmake), of which a script
// carries those it calls, each once, with every definition they use in turn.
//
// Each module is Python that imports on its own: a docstring, imports, constants (`NAME = ...`),
// functions and classes. A module may import a sibling of its family (`from whole_values import
// slipped`); in the script the names stand in the same file, so such an import is not written. An
// import the script's own lines make already (`import numpy as np`) is not written again either.
// What a definition uses is read from its text: the names it mentions outside strings and
// comments (and inside the braces of f-strings) that some definition of the family binds.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace zelmar {

// An embedded module: the name a sibling imports it by (its file's stem) and its text.
struct PythonModule {
  std::string_view name;
  std::string_view text;
};

// The modules that both back ends' helpers import, first among every family's modules: the
// numerical rules (numeric_rules.py, made from the table) and the test of a row at a point
// (python/row_check.py).
std::vector<PythonModule> shared_modules();

// The modules of one back end's family: the shared ones, then those of `embedded`, the list a
// header of zelmar_embed_python gives (each file's stem and text), in its order.
template <typename Embedded>
std::vector<PythonModule> family_modules(const Embedded& embedded) {
  std::vector<PythonModule> modules = shared_modules();
  for (const auto& module : embedded) modules.push_back({module.name, *module.text});
  return modules;
}

// The definitions of one family of modules, read once.
class ScriptHelpers {
 public:
  // `modules` in the order their definitions are written; `script_imports`, the import
  // statements the script makes before any helper runs (written exactly as a module writes them);
  // `script_names`, names of the script's own lines that no helper may bind. Throws
  // std::logic_error on a module this cannot read (a statement at its top level other than the
  // ones above, a name bound twice, a sibling import of a name no module binds).
  ScriptHelpers(std::span<const PythonModule> modules,
                std::span<const std::string_view> script_imports,
                std::span<const std::string_view> script_names);

  // Throws std::logic_error where a module binds a name that a model or data name could be
  // written as in a script (script_text's script_name leaves it as it is): the two would rebind
  // each other (a decision variable named row_room and the helper of that name). The back ends
  // check their families once, when their table is made.
  void check_apart_from_model_names() const;

  // Whether some module binds `name` at its top level.
  bool defines(std::string_view name) const { return index_.count(name) != 0; }

  // The lines of the definitions that `entries` call, directly or through each other, and have
  // not been written yet (`written` holds the indices of those written; the new ones are added):
  // the imports they need first, then the definitions in the order of the modules, each with the
  // comment lines above it, one blank line between. Empty when nothing is new. Throws
  // std::logic_error for an entry that no module defines.
  std::vector<std::string> lines(std::span<const std::string_view> entries,
                                 std::vector<bool>& written) const;
  std::vector<std::string> lines(std::span<const std::string_view> entries) const;

  // How many top-level statements the modules hold (the size of a `written` vector).
  std::size_t size() const { return items_.size(); }

 private:
  struct Item {
    std::string_view module;
    // The statement's lines, from the comment lines above it to its last line, each without its
    // line feed.
    std::vector<std::string_view> lines;
    std::vector<std::string_view> binds;
    std::vector<std::string_view> reads;
    bool import = false;
  };
  // What reading the modules keeps until all are read.
  struct Reading {
    std::vector<std::string_view> siblings;
    std::span<const std::string_view> script_imports;
    // Names the script's own imports bind, and the names imported from siblings (with the
    // importing module).
    std::vector<std::string_view> script_bound;
    std::vector<std::pair<std::string_view, std::string_view>> sibling_imports;
  };
  void read_module(const PythonModule& module, Reading& reading);
  // An import statement: its first line `source`, the names it reads (`words`), whether it
  // stands on one line, and where.
  void read_import(const PythonModule& module, std::string_view source,
                   std::span<const std::string_view> words, bool one_line, std::size_t line,
                   Reading& reading);
  // Binds `name` to the last item.
  void bind(std::string_view name, const PythonModule& module, std::size_t line, Reading& reading);

  std::vector<Item> items_;
  // Each bound name's item.
  std::unordered_map<std::string_view, std::size_t> index_;
};

}  // namespace zelmar
