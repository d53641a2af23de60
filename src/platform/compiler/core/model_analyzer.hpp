// The checker and lowering of a parsed model: resolves every name against the declarations and
// the data, checks the data's shapes, evaluates what is known before solving, replaces dexpr uses
// by their expressions, turns variable bounds and chained comparisons into constraints, and builds
// the model AST that the back ends read.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/compiler/core/dat_parser.hpp"
#include "platform/compiler/core/ground_eval.hpp"
#include "platform/compiler/core/mod_syntax.hpp"
#include "platform/compiler/core/model_symbols.hpp"
#include "shared_types/value.hpp"

namespace zelmar::platform::mod {

// The checked model: the AST handed to a back end, the data mapping and the warnings given.
struct AnalyzedModel {
  Value ast;
  Value data_dict;
  std::vector<std::string> warnings;
};

class ModelAnalyzer {
 public:
  // The sources come with the names messages cite them by (SourceText).
  // `data_given`: whether there is data at all (an empty data file is data without entries).
  ModelAnalyzer(const SourceText& model_source, const ModSyntax& syntax,
                const SourceText& data_source, const DatDocument& data, bool data_given,
                const ModelLimits& limits);
  AnalyzedModel run();

 private:
  // A model AST expression with what the checker knows about it.
  struct Lowered {
    Value node;
    Type type;
    bool reads_vars = false;
    int depth = 1;
  };

  SourceText src_;
  const ModSyntax& syn_;
  SourceText dat_src_;
  const DatDocument& dat_;
  bool data_given_;
  ModelLimits limits_;

  SymbolTable syms_;
  std::uint64_t steps_ = 0;
  GroundEvaluator eval_;
  std::size_t nodes_ = 0;
  // Every name the model declares anywhere (loop variables must not take them).
  std::unordered_map<std::string, const Decl*> declared_names_;
  std::unordered_map<std::string, std::size_t> data_entry_;  // data name -> entry position
  std::vector<LoopVar> scope_;
  int fresh_ = 0;
  Pos current_;  // the declaration or statement being analysed, for errors about the whole

  Value declarations_ = Value::list();
  Value constraints_ = Value::list();
  Value bound_constraints_ = Value::list();
  Value objective_;
  std::vector<std::string> warnings_;

  // Errors (model_analyzer.cpp).
  [[noreturn]] void fail(Pos pos, const std::string& message) const;
  // A fault of the data of `entry`, at the item `path` leads to inside its value (none: the value).
  [[noreturn]] void fail_data(const DatEntry& entry, const std::string& message,
                              const std::vector<DatItemStep>& path = {}) const;
  void warn(Pos pos, const std::string& message);

  // Names and nodes (model_analyzer.cpp).
  void check_new_name(const std::string& name, Pos pos);
  void check_loop_var(const std::string& name, Pos pos);
  std::string fresh_name(const std::string& base, const std::unordered_set<std::string>& avoid);
  Value node(const char* type);
  // Gives a declaration, the objective or a constraint the place it stands at in the model
  // ("lineno", "column"), where the compiler shows an error a back end raises while lowering it.
  static void set_place(Value& n, Pos pos);
  const Symbol& resolve(const std::string& name, Pos pos) const;
  const DatEntry* data_for(const std::string& name) const;
  // The message for `name`, which the data does not give: "no data for 'n': " `declared` (how it
  // is declared, may be empty), that the data must give `what`, then `note`; where there is no
  // data at all, what to do instead.
  std::string no_data(const std::string& name, const std::string& declared, const std::string& what,
                      const std::string& note = "") const;

  // Declarations (analyze_declarations.cpp).
  void declare(const Decl& d);
  void declare_tuple_type(const Decl& d);
  // A new symbol of `kind` for the declaration, its name checked to be unused.
  std::unique_ptr<Symbol> new_symbol(SymKind kind, const Decl& d);
  // The "dimensions" list of an indexed declaration's node (nothing for a scalar).
  static void set_dimensions(Value& n, const std::vector<DimInfo>& dims);
  // Closes the node with its place ("lineno", "column") and appends it to the declarations.
  void add_declaration(Value& n, const Decl& d);
  void declare_range(const Decl& d);
  void declare_set(const Decl& d);
  void declare_param(const Decl& d);
  void declare_tuple_array(const Decl& d, Symbol& sym);
  void declare_dvar(const Decl& d);
  void declare_dexpr(const Decl& d);
  bool skip_result_decl(const Decl& d);
  Type resolve_type(const TypeRef& t, const std::string& what) const;
  std::vector<DimInfo> resolve_dims(const Decl& d);
  DimInfo resolve_dim(const DimSpec& spec);
  Value evaluate_indexed(const Decl& d, const std::vector<DimInfo>& dims);
  Value decl_node(const char* type, const Decl& d);
  bool reads_variables(ExprId e) const;

  // Data (data_checks.cpp).
  void check_scalar_data(const Symbol& sym, const DatEntry& e, const Value& v);
  void check_array_data(const Symbol& sym, const DatEntry& e, const Value& v);
  void check_set_data(const Symbol& sym, const DatEntry& e, const Value& v);
  void check_unused_data();
  // A message when `v` is not a value of type `t` (empty when it is).
  std::string leaf_problem(const Value& v, const Type& t) const;
  // A message when `v`, the data of `sym` from dimension `dim` on (named `path` in messages), does
  // not fit the declaration; `steps` (the place of `v` in the entry's value) then leads to the
  // item at fault.
  std::string array_problem(const Symbol& sym, const Value& v, std::size_t dim,
                            const std::string& path, std::vector<DatItemStep>& steps);
  // The value `v` of `sym` written in the model at `pos` (`init_expr`, its expression).
  void check_inline_value(const Symbol& sym, Pos pos, ExprId init_expr, const Value& v);

  // Expressions (lower_expressions.cpp).
  // lower_node, refusing a tree that dexpr expansion has made higher than the parser's limit.
  Lowered lower(ExprId e);
  Lowered lower_node(ExprId e);
  Lowered lower_name(const Expr& x);
  Lowered lower_subscript(const Expr& x);
  Lowered lower_field(const Expr& x);
  Lowered lower_unary(const Expr& x);
  Lowered lower_binary(const Expr& x);
  Lowered lower_call(const Expr& x);
  Lowered lower_sum(const Expr& x);
  Lowered fold(const Expr& x, ExprId id, const std::string& what);
  Lowered use_dexpr(const Symbol& sym, const std::vector<Lowered>& idx, Pos pos);
  bool is_ground(ExprId e, std::vector<std::string>& bound) const;
  Value index_node(const Value& expr_node);
  Value lower_iterators(const std::vector<Iterator>& iters);
  Value lower_range_node(const Domain& d, Type* elem_type);
  Value lower_bound(ExprId e);
  Lowered finish(Value n, Type t, std::initializer_list<const Lowered*> kids);
  Value substitute(const Value& tmpl, const std::unordered_map<std::string, Value>& subs,
                   const std::unordered_map<std::string, std::string>& renames, int depth);

  // Constraints and objective (lower_constraints.cpp).
  void lower_objective(const Objective& o);
  void lower_block(const std::vector<Stmt>& stmts, std::vector<Value>& out,
                   const std::string& label);
  void lower_stmt(const Stmt& s, std::vector<Value>& out, const std::string& label);
  void lower_constraint(const Stmt& s, std::vector<Value>& out, const std::string& label);
  Value implication_side(ExprId e);
  Value comparison_node(const char* type, Op op, const Lowered& l, const Lowered& r,
                        bool mark_boolean);
  void attach_label(Value& n, const std::string& label);
  void add_bound_constraints(const Decl& d, const Symbol& sym, const std::vector<DimInfo>& dims);
  // Whether `e` holds a fold of data (div, mod, a min or max aggregate) over a name of the loop
  // scope: data only once that name's value is known.
  bool folds_over_scope(ExprId e) const;
  // The bounds of each element of `sym` (every dimension named or not), evaluated at that element.
  void add_element_bounds(const Decl& d, const Symbol& sym, const std::vector<DimInfo>& dims,
                          const std::vector<std::string>& names);
};

}  // namespace zelmar::platform::mod
