// The analyzer's frame: the walk over the model's items in order, name checks, errors and the
// assembly of the model AST.
#include "platform/compiler/core/model_analyzer.hpp"

#include <tuple>

#include "platform/compiler/core/mod_errors.hpp"
#include "platform/compiler/core/model_compiler.hpp"
#include "shared_types/errors.hpp"
#include "shared_types/logger.hpp"
#include "shared_types/script_text.hpp"

namespace zelmar::platform::mod {

// syn_ and dat_ are references, so the caller's syntax tree and data document must outlive the
// analyzer. Members are built in the order the class declares them, which puts syms_, limits_ and
// steps_ ahead of eval_, whose constructor is handed them.
ModelAnalyzer::ModelAnalyzer(const SourceText& model_source, const ModSyntax& syntax,
                             const SourceText& data_source, const DatDocument& data,
                             bool data_given, const ModelLimits& limits)
    : src_(model_source),
      syn_(syntax),
      dat_src_(data_source),
      dat_(data),
      data_given_(data_given),
      limits_(limits),
      eval_(model_source, syntax, syms_, limits_, steps_) {
  // Filled for the whole model before the walk starts, so a loop variable can be checked against
  // declarations written further down. For a name declared twice, emplace keeps the first one.
  for (const Decl& d : syn_.decls) declared_names_.emplace(d.name, &d);
  for (std::size_t i = 0; i < dat_.entries.size(); ++i)
    data_entry_.emplace(dat_.entries[i].name, i);
}

void ModelAnalyzer::fail(Pos pos, const std::string& message) const {
  fail_at("Model error", src_, pos, message);
}

// The place reported is the most exact one known: the item that path leads to, else the start of
// the value, else the entry itself. A value_line of 0 means the value has no recorded place, and
// then path is ignored too.
void ModelAnalyzer::fail_data(const DatEntry& e, const std::string& message,
                              const std::vector<DatItemStep>& path) const {
  int line = e.value_line ? e.value_line : e.line;
  int column = e.value_line ? e.value_column : e.column;
  if (!path.empty() && e.value_line) {
    // Read with the schema the data was read with, so that items are counted as they were.
    const DatSchema schema = dat_schema_of(syn_);
    std::tie(line, column) = dat_item_place(dat_src_.text, &schema, e, path);
  }
  throw SemanticError(describe_at("Data error", dat_src_, Pos{line, column}, message), line,
                      column);
}

// The text is logged before it is moved into warnings_, which run hands to the caller.
void ModelAnalyzer::warn(Pos pos, const std::string& message) {
  std::string text = describe_at("Warning", src_, pos, message);
  logging::Logger::get("zelmar.compiler").warning(text);
  warnings_.push_back(std::move(text));
}

// The lookup goes to the symbol table rather than declared_names_, which already holds the name
// being declared and would report each declaration as its own duplicate.
void ModelAnalyzer::check_new_name(const std::string& name, Pos pos) {
  if (const Symbol* s = syms_.find(name))
    fail(pos, "duplicate declaration of " + quoted(name) + " (first declared at line " +
                  std::to_string(s->line) + ")");
  if (is_python_keyword(name))
    fail(pos, quoted(name) +
                  " cannot be used as a name: it is a keyword of Python, the language of "
                  "the generated script");
}

// Loop variables may not shadow anything: neither a variable of an enclosing loop in scope_ nor a
// declaration, even one that comes later in the model.
void ModelAnalyzer::check_loop_var(const std::string& name, Pos pos) {
  if (is_python_keyword(name))
    fail(pos, quoted(name) +
                  " cannot be used as a loop variable: it is a keyword of Python, the "
                  "language of the generated script");
  for (const LoopVar& v : scope_)
    if (v.name == name)
      fail(pos, "the loop variable " + quoted(name) + " is already bound by an enclosing loop");
  auto it = declared_names_.find(name);
  if (it != declared_names_.end())
    fail(pos, "the loop variable " + quoted(name) + " has the name of a declaration (line " +
                  std::to_string(it->second->pos.line) + "); choose another name");
}

// The counter is shared by all bases and is not reset between calls. With fresh_ at 0 and i1
// declared in the model, base "i" skips i1 and gives i2; a following call with base "j" starts at
// j3.
std::string ModelAnalyzer::fresh_name(const std::string& base,
                                      const std::unordered_set<std::string>& avoid) {
  for (;;) {
    std::string n = base + std::to_string(++fresh_);
    if (declared_names_.count(n) || avoid.count(n)) continue;
    bool in_scope = false;
    for (const LoopVar& v : scope_) in_scope = in_scope || v.name == n;
    if (!in_scope) return n;
  }
}

Value ModelAnalyzer::node(const char* type) {
  // Counting before the test allows exactly max_nodes nodes; the next one fails, at the item in
  // current_, since a node has no position of its own here.
  if (++nodes_ > limits_.max_nodes)
    fail(current_, "the model is too large: its AST would have more than " +
                       std::to_string(limits_.max_nodes) +
                       " nodes (each use of a dexpr is expanded in place)");
  Value n = Value::dict();
  n.as_dict().reserve(4);  // most nodes hold a handful of keys
  n.set("type", type);
  return n;
}

const Symbol& ModelAnalyzer::resolve(const std::string& name, Pos pos) const {
  const Symbol* s = syms_.find(name);
  if (!s) {
    std::vector<std::string_view> loop_vars;
    for (const LoopVar& v : scope_) loop_vars.push_back(v.name);
    // This call must not return, because s is null here and is dereferenced below.
    fail_undeclared(src_, pos, name, syn_, loop_vars);
  }
  return *s;
}

// Null when the data does not set the name; otherwise a pointer into dat_.entries.
const DatEntry* ModelAnalyzer::data_for(const std::string& name) const {
  auto it = data_entry_.find(name);
  return it == data_entry_.end() ? nullptr : &dat_.entries[it->second];
}

std::string ModelAnalyzer::no_data(const std::string& name, const std::string& declared,
                                   const std::string& what, const std::string& note) const {
  std::string out =
      "no data for " + quoted(name) + ": " +
      (declared.empty() ? "the data must give " : declared + ", so the data must give ") + what +
      note;
  // An empty data file still counts as data, so its message ends here. The comparison with "its
  // tuples" below depends on the callers' exact wording.
  if (data_given_) return out;
  // Tuples are given only in the data.
  return out + ", but there is no data: give a data file (.dat) that sets " + quoted(name) +
         (what == "its tuples" ? "" : ", or write its value in the model");
}

// Meant to be called once per analyzer: node counts and declarations carry over, and warnings_ is
// moved out at the end.
AnalyzedModel ModelAnalyzer::run() {
  // One word for all of them: a model may hold many, and each would say the same.
  if (!syn_.execute_blocks.empty()) {
    const std::vector<Pos>& blocks = syn_.execute_blocks;
    std::string which = "the 'execute' block is";
    std::string they = "it does or sets";
    if (blocks.size() > 1) {
      they = "they do or set";
      which = "the 'execute' blocks at lines ";
      for (std::size_t i = 0; i < blocks.size(); ++i)
        which += (i == 0                   ? ""
                  : i + 1 == blocks.size() ? " and "
                                           : ", ") +
                 std::to_string(blocks[i].line);
      which += " are";
    }
    warn(blocks.front(), which + " skipped: zelmar runs no scripts, so what " + they +
                             " (such as cplex.tilim) has no effect; the model is solved without " +
                             (blocks.size() > 1 ? "them" : "it"));
  }
  std::vector<Value> model_constraints;
  // Items are taken in written order, with current_ set first so that errors about a whole
  // declaration or objective have a place.
  for (const Item& item : syn_.items) {
    switch (item.kind) {
      case Item::Kind::Decl:
        current_ = syn_.decls[item.index].pos;
        declare(syn_.decls[item.index]);
        break;
      case Item::Kind::Objective:
        current_ = syn_.objectives[item.index].pos;
        lower_objective(syn_.objectives[item.index]);
        break;
      case Item::Kind::Constraints:
        if (item.index > 0)
          fail(syn_.block_pos[item.index], "a model has one constraints block; this is the second");
        lower_block(syn_.blocks[item.index], model_constraints, "");
        break;
    }
  }
  // Left until the walk is over, when every declaration has been processed.
  check_unused_data();

  if (objective_.is_none()) {
    // A model without an objective asks for any feasible point: minimise the constant 0.
    objective_ = node("minimize");
    Value zero = node("number");
    zero.set("value", 0);
    objective_.set("expression", zero);
  }
  // Constraints from variable bounds come before those written in the model.
  std::vector<Value> all = bound_constraints_.items();
  for (Value& c : model_constraints) all.push_back(std::move(c));

  AnalyzedModel out;
  out.ast = Value::dict();
  out.ast.set("declarations", declarations_);
  out.ast.set("objective", objective_);
  out.ast.set("constraints", Value::list(std::move(all)));
  out.data_dict = dat_.data;
  out.warnings = std::move(warnings_);
  return out;
}

}  // namespace zelmar::platform::mod
