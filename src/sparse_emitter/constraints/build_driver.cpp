// The constraint build: one ConstraintBuildState per call, the row protocol, the sparse block of
// the script and the refresh of the column lines written before auxiliary columns existed.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "shared_types/pytext.hpp"
#include "shared_types/refusal_text.hpp"
#include "shared_types/source_pos.hpp"
#include "sparse_emitter/big_blocks.hpp"
#include "sparse_emitter/constraints/constraint_support.hpp"
#include "sparse_emitter/eval_support.hpp"
#include "sparse_emitter/lookup_caches.hpp"
#include "sparse_emitter/sparse_emitter.hpp"

namespace zelmar::sparse_emitter {

namespace {

bool starts_with(const std::string& s, std::string_view prefix) {
  return s.size() >= prefix.size() && std::string_view(s).substr(0, prefix.size()) == prefix;
}

std::string shape_line(const char* head, std::size_t rows, std::size_t cols, const char* rhs) {
  return std::string(head) + std::to_string(rows) + ", " + std::to_string(cols) + ")) if len(" +
         rhs + ") > 0 else None";
}

// A list line's text, for the number lists of the constraint section.
void append_number_list(std::string& out, const std::vector<double>& xs) {
  append_float_list(out, xs);
}
void append_number_list(std::string& out, const std::vector<std::int64_t>& xs) {
  append_int_list(out, xs);
}

void append_row(const SparseRow& entries, bool negate, double rhs, std::int64_t& row_idx,
                std::vector<std::int64_t>& rows, std::vector<std::int64_t>& cols,
                std::vector<double>& data, std::vector<double>& b, bool advance) {
  reserve_more(rows, entries.size());
  reserve_more(cols, entries.size());
  reserve_more(data, entries.size());
  rows.insert(rows.end(), entries.size(), row_idx);
  for (const auto& [col, value] : entries) {
    cols.push_back(col);
    data.push_back(negate ? -value : value);
  }
  b.push_back(rhs);
  if (advance) ++row_idx;
}

// The objective of a model whose objective holds conditions over decision variables: its linear
// form with each condition as its exact truth column (made here, so its rows join the build), as
// the vector c and the constant offset; the objective's lines are brought up to date with them.
void lower_objective_conditions(SciPyCSCCodeGenerator& gen, ConstraintBuildState& state) {
  ExpansionContext context(gen, "the objective");
  const Value& objective = gen.ast.at("objective");
  std::pair<CoefMap, double> form;
  try {
    form = state.linear_form(objective.at("expression"), Value::dict());
  } catch (const SemanticError& e) {
    std::optional<int> line;
    if (Value at = objective.get("lineno"); at.is_number()) line = static_cast<int>(at.as_int());
    throw SemanticError(std::string("Semantic Error: this condition in the objective is not "
                                    "supported") +
                            (line ? " (line " + std::to_string(*line) + ")" : std::string()) +
                            ": " + e.what(),
                        line);
  }
  const double sign = is_text(objective.at("type"), "maximize") ? -1.0 : 1.0;
  gen.c.assign(gen.var_names.size(), 0.0);
  for (const auto& [name, coef] : form.first) {
    const std::int64_t col = indexed_column(gen, name);
    gen.c[static_cast<std::size_t>(col)] += sign * coef;
  }
  for (std::size_t k = 0; k < gen.c.size(); ++k) {
    if (!std::isfinite(gen.c[k]))
      throw SemanticError("Coefficient out of range: the objective gives column '" +
                          gen.var_names[k] + "' the coefficient " + py_float_repr(gen.c[k]));
  }
  gen.obj_const_offset = form.second;
  for (std::string& line : gen.scipy_code_lines) {
    const std::size_t indent = line.find_first_not_of(' ');
    if (indent == std::string::npos || line.compare(indent, 19, "objective_offset = ") != 0)
      continue;
    line = line.substr(0, indent) + "objective_offset = " + float_literal(gen.obj_const_offset);
    break;
  }
}

}  // namespace

ConstraintBuildState::ConstraintBuildState(SciPyCSCCodeGenerator& gen)
    : subtree_var_cache(gen._bool_subtree_cache),
      comparison_truth_cache(gen._comparison_truth_cache),
      generator(gen) {}

RowBuilder ConstraintBuildState::new_row() const { return RowBuilder(generator.var_names.size()); }

void ConstraintBuildState::append_eq_row(const RowBuilder& row, double rhs, bool advance) {
  append_eq_entries(row.finish(), rhs, advance);
}

void ConstraintBuildState::append_ub_row(const RowBuilder& row, double rhs, bool advance) {
  append_ub_entries(row.finish(), rhs, advance);
}

void ConstraintBuildState::append_eq_entries(const SparseRow& entries, double rhs, bool advance) {
  append_row(entries, false, rhs, eq_row_idx, A_eq_rows, A_eq_cols, A_eq_data, b_eq, advance);
}

void ConstraintBuildState::append_ub_entries(const SparseRow& entries, double rhs, bool advance) {
  append_row(entries, false, rhs, ub_row_idx, A_ub_rows, A_ub_cols, A_ub_data, b_ub, advance);
}

void ConstraintBuildState::append_negated_ub_entries(const SparseRow& entries, double rhs) {
  append_row(entries, true, rhs, ub_row_idx, A_ub_rows, A_ub_cols, A_ub_data, b_ub, true);
}

void ConstraintBuildState::add_ub(const CoefMap& row_coef_dict, double rhs) {
  RowBuilder row = new_row();
  for (const auto& [name, coef] : row_coef_dict) row.add(indexed_column(generator, name), coef);
  append_ub_row(row, rhs);
}

std::string ConstraintBuildState::add_zero_one_column(const std::string& base) {
  return generator.add_zero_one_column(base);
}

std::string ConstraintBuildState::_new_aux() {
  // A model column of the same name keeps its column; the new one gets a free name.
  const std::size_t made = generator.aux_created ? generator.aux_created->size() : 0;
  return generator._ensure_aux_binary("_baux" + std::to_string(made));
}

std::pair<std::string, int> ConstraintBuildState::_atomic_bool(const Value& node,
                                                               const Value& env) {
  if (!node.is_dict()) throw SemanticError("Non-dict atomic boolean node");
  auto is_num01 = [](const Value& x) {
    if (!x.is_dict() || !is_text(x.get("type"), "number")) return false;
    Value v = x.get("value");
    return v.is_number() && (v.as_float() == 0.0 || v.as_float() == 1.0);
  };
  auto is_var = [](const Value& x) {
    return x.is_dict() &&
           (is_text(x.get("type"), "name") || is_text(x.get("type"), "indexed_name"));
  };
  auto column_of = [&](const Value& var) {
    if (is_text(var.get("type"), "indexed_name")) {
      // Index expressions (x[i + 1]) are evaluated under the environment.
      SciPyCSCCodeGenerator& g = generator;
      return g._multi_indexed_var_name(
          var, env, [&g](const Value& d, const Value& e) { return g._eval_index_expr(d, e); });
    }
    const Value& id = var.at("value");
    return id.is_str() ? id.as_str() : py_str(id);
  };
  if (is_text(node.get("type"), "constraint") && is_text(node.get("op"), "==")) {
    const Value& left = node.at("left");
    const Value& right = node.at("right");
    if (is_var(left) && is_num01(right))
      return {column_of(left), right.at("value").as_float() == 1.0 ? 1 : -1};
    if (is_var(right) && is_num01(left))
      return {column_of(right), left.at("value").as_float() == 1.0 ? 1 : -1};
  }
  throw SemanticError("Unsupported atomic boolean literal");
}

namespace {

// Right-hand sides that are not finite numbers (data such as `1e308 * 10`, or inf - inf) are
// refused by linprog. `row . x <= +inf` holds at every point, so the row is dropped; a right-hand
// side no finite point can meet (-inf or NaN in an inequality; any non-finite number in an
// equality) makes the model infeasible, so the row is replaced by 0 <= -1 (0 == 1), which the
// solver reports as infeasible. Rows keep their order; later rows move up over dropped ones.
void settle_non_finite_rhs(std::vector<std::int64_t>& rows, std::vector<std::int64_t>& cols,
                           std::vector<double>& data, std::vector<double>& rhs, bool equality) {
  bool any = false;
  for (double b : rhs) any = any || !std::isfinite(b);
  if (!any) return;
  std::vector<std::int64_t> new_index(rhs.size(), -1);
  std::vector<bool> emptied(rhs.size(), false);
  std::vector<double> kept_rhs;
  for (std::size_t r = 0; r < rhs.size(); ++r) {
    const double b = rhs[r];
    if (!equality && b == HUGE_VAL) continue;
    new_index[r] = static_cast<std::int64_t>(kept_rhs.size());
    if (std::isfinite(b)) {
      kept_rhs.push_back(b);
    } else {
      emptied[r] = true;
      kept_rhs.push_back(equality ? 1.0 : -1.0);
    }
  }
  std::size_t out = 0;
  for (std::size_t k = 0; k < rows.size(); ++k) {
    const auto r = static_cast<std::size_t>(rows[k]);
    if (new_index[r] < 0 || emptied[r]) continue;
    rows[out] = new_index[r];
    cols[out] = cols[k];
    data[out] = data[k];
    ++out;
  }
  rows.resize(out);
  cols.resize(out);
  data.resize(out);
  rhs = std::move(kept_rhs);
}

// A coefficient out of the floating-point range (data such as 1e308 * 10) states no linear row;
// the solver would only refuse the whole program. The entries from `from` on are checked.
void check_finite_coefficients(const SciPyCSCCodeGenerator& gen,
                               const std::vector<std::int64_t>& cols,
                               const std::vector<double>& data, std::size_t from) {
  for (std::size_t k = from; k < data.size(); ++k) {
    if (std::isfinite(data[k])) continue;
    const auto col = static_cast<std::size_t>(cols[k]);
    const std::string name = col < gen.var_names.size() ? gen.var_names[col] : "?";
    throw SemanticError(
        refusal_text::coefficient_out_of_range(gen._expansion_context, name, data[k]));
  }
}

// Lowers every constraint into the build's rows, then the objective's conditions, with symbolic
// booleans allowed for the while.
void lower_constraints(SciPyCSCCodeGenerator& gen, ConstraintBuildState& state) {
  const bool saved_symbolic = gen._allow_symbolic_bool.value_or(false);
  gen._allow_symbolic_bool = true;
  try {
    const Value& constraints = gen.ast.at("constraints");
    if (!constraints.is_sequence())
      throw TypeError(std::string("'constraints' must be a list, not ") + constraints.type_name());
    record_bounds_before_lowering(gen, constraints, gen._objective_conditions);
    std::size_t position = 0;
    for (const Value& node : constraints.items()) {
      ExpansionContext context(gen, describe_constraint(gen, node, ++position));
      const std::size_t eq_from = state.A_eq_data.size(), ub_from = state.A_ub_data.size();
      lowering_node(node, [&] {
        state.handle_constraint(node, Value::dict());
        check_build_size(gen, state);
        check_finite_coefficients(gen, state.A_eq_cols, state.A_eq_data, eq_from);
        check_finite_coefficients(gen, state.A_ub_cols, state.A_ub_data, ub_from);
      });
    }
    if (gen._objective_conditions)
      lowering_node(gen.ast.at("objective"), [&] { lower_objective_conditions(gen, state); });
  } catch (...) {
    gen._allow_symbolic_bool = saved_symbolic;
    throw;
  }
  gen._allow_symbolic_bool = saved_symbolic;
}

// Settles the rows whose right-hand sides are not finite and keeps the row matrices where a
// caller needs them.
void finish_rows(SciPyCSCCodeGenerator& gen, ConstraintBuildState& state) {
  settle_non_finite_rhs(state.A_eq_rows, state.A_eq_cols, state.A_eq_data, state.b_eq, true);
  const std::size_t ub_rows_built = state.b_ub.size();
  settle_non_finite_rhs(state.A_ub_rows, state.A_ub_cols, state.A_ub_data, state.b_ub, false);
  // Rows moved up over dropped ones: the recorded positions no longer name them (such a model
  // holds data beyond the floating-point range, and its script does without the check).
  if (state.b_ub.size() != ub_rows_built) {
    gen._assumed_big_m_rows.clear();
    gen._margin_rows.clear();
    gen._tie_rows.clear();
  }
  state.eq_row_idx = static_cast<std::int64_t>(state.b_eq.size());
  state.ub_row_idx = static_cast<std::int64_t>(state.b_ub.size());
  gen._rows_may_break_at_whole_values =
      !gen.integrality ||
      !rows_exact_at_whole_values(state.A_eq_rows, state.A_eq_cols, state.A_eq_data, state.b_eq,
                                  *gen.integrality) ||
      !rows_exact_at_whole_values(state.A_ub_rows, state.A_ub_cols, state.A_ub_data, state.b_ub,
                                  *gen.integrality);

  // The row matrices serve callers that run a build on its own; generate_code reads the rows
  // from the triplet lines alone, so at millions of entries it is spared a second copy of them.
  const std::size_t n = gen.var_names.size();
  const bool keep_rows = !lookup_caches(gen).final_column_lines;
  gen.A_eq = state.b_eq.empty() || !keep_rows
                 ? SparseRowMatrix()
                 : SparseRowMatrix::from_triplets(state.b_eq.size(), n, state.A_eq_rows,
                                                  state.A_eq_cols, state.A_eq_data);
  gen.b_eq = state.b_eq;
  gen.A_ub = state.b_ub.empty() || !keep_rows
                 ? SparseRowMatrix()
                 : SparseRowMatrix::from_triplets(state.b_ub.size(), n, state.A_ub_rows,
                                                  state.A_ub_cols, state.A_ub_data);
  gen.b_ub = state.b_ub;
}

// The sparse block of the script: the triplet lists, the right-hand sides and the two matrices.
void write_sparse_block(SciPyCSCCodeGenerator& gen, ConstraintBuildState& state) {
  const std::size_t n = gen.var_names.size();
  gen._add_code_line("from scipy.sparse import csr_matrix");
  auto list_line = [&gen](const char* head, const auto& xs) {
    std::string line = head;
    append_number_list(line, xs);
    gen._add_code_line(std::move(line));
  };
  const bool joined = lookup_caches(gen).final_column_lines && gen.indent_level == 0;
  // Each triplet list is given back once its line is written: at millions of entries the lists
  // and their lines would otherwise be held whole side by side. Inside generate_code the
  // triplets move into the program instead and their lines are written from there as the script
  // is joined; a program kept as data keeps them.
  auto triplet_line = [&](const char* head, auto& xs, auto& kept) {
    using List = std::decay_t<decltype(xs)>;
    if (joined && gen.lowered) {
      kept = std::move(xs);
      List().swap(xs);
      constexpr std::size_t per_entry = std::is_same_v<List, std::vector<double>> ? 26 : 22;
      const std::size_t room = 16 + per_entry * kept.size();
      List* list = &kept;
      add_joined_line(
          gen,
          [&gen, head, list](std::string& out) {
            out += head;
            append_number_list(out, *list);
            if (!gen.program_as_data) List().swap(*list);
          },
          room);
      return;
    }
    list_line(head, xs);
    List().swap(xs);
  };
  LoweredRows unkept;
  LoweredRows& eq = gen.lowered ? gen.lowered->eq : unkept;
  LoweredRows& ub = gen.lowered ? gen.lowered->ub : unkept;
  triplet_line("A_eq_rows = ", state.A_eq_rows, eq.row_index);
  triplet_line("A_eq_cols = ", state.A_eq_cols, eq.col_index);
  triplet_line("A_eq_data = ", state.A_eq_data, eq.value);
  list_line("b_eq = ", state.b_eq);
  triplet_line("A_ub_rows = ", state.A_ub_rows, ub.row_index);
  triplet_line("A_ub_cols = ", state.A_ub_cols, ub.col_index);
  triplet_line("A_ub_data = ", state.A_ub_data, ub.value);
  list_line("b_ub = ", state.b_ub);
  eq.side = state.b_eq;
  ub.side = state.b_ub;
  gen._add_code_line(shape_line("A_eq = csr_matrix((A_eq_data, (A_eq_rows, A_eq_cols)), shape=(",
                                state.b_eq.size(), n, "b_eq"));
  gen._add_code_line(shape_line("A_ub = csr_matrix((A_ub_data, (A_ub_rows, A_ub_cols)), shape=(",
                                state.b_ub.size(), n, "b_ub"));
}

// Auxiliary columns may have been added: brings the column lines written earlier up to date.
// (Inside generate_code a program with columns gets them written anew at its end, and an
// objective line that still shows the vector needs no rewrite.)
void refresh_column_lines(SciPyCSCCodeGenerator& gen) {
  LookupCaches& caches = lookup_caches(gen);
  const bool written_at_end = caches.final_column_lines && !gen.var_names.empty();
  // A joined objective line shows the vector as it stands when the script is joined.
  if (caches.c_joined) gen.c.resize(gen.var_names.size(), 0.0);
  for (std::size_t at = 0; at < gen.scipy_code_lines.size(); ++at) {
    std::string& line = gen.scipy_code_lines[at];
    // Only lines beginning with one of these letters can be rewritten.
    const char first = line.empty() ? '\0' : line[0];
    if (first != 'v' && first != 'b' && first != 'i' && first != 'c') continue;
    if (written_at_end && (starts_with(line, "var_names = ") || starts_with(line, "bounds = ") ||
                           starts_with(line, "integrality = ")))
      continue;
    if (starts_with(line, "var_names = ")) {
      line = "var_names = ";
      append_str_list(line, gen.var_names);
    } else if (starts_with(line, "bounds = ")) {
      line = "bounds = ";
      append_bounds_list(line, gen.bounds);
    } else if (starts_with(line, "integrality = ")) {
      if (!gen.integrality) continue;
      line = "integrality = ";
      append_int_list(line, *gen.integrality);
    } else if (starts_with(line, "c = ")) {
      gen.c.resize(gen.var_names.size(), 0.0);
      if (at == caches.c_line && line.size() == caches.c_line_size &&
          gen.c.size() == caches.c_written.size() &&
          std::memcmp(gen.c.data(), caches.c_written.data(), gen.c.size() * sizeof(double)) == 0)
        continue;
      line = "c = ";
      append_float_list(line, gen.c);
    }
  }
}

}  // namespace

void SciPyCSCCodeGenerator::_build_constraints() {
  BuildScope build_scope(*this);
  _add_code_line("# Constraints (sparse)");
  module_logger().debug("[SciPyCSCCodeGenerator] Entering _build_constraints");

  // A cached column from an earlier build would come without its rows, which that build kept.
  _comparison_truth_cache.clear();
  _bool_subtree_cache.clear();
  ConstraintBuildState state(*this);
  struct ActiveBuild {
    SciPyCSCCodeGenerator& gen;
    ConstraintBuildState* previous;
    ~ActiveBuild() { gen._active_build = previous; }
  } active{*this, _active_build};
  _active_build = &state;
  if (!_collected_lbs) {
    _collected_lbs.emplace();
    _collected_ubs.emplace();
  }
  aux_created.emplace();
  _assumed_big_m_rows.clear();
  _margin_rows.clear();
  _tie_rows.clear();

  lower_constraints(*this, state);
  finish_rows(*this, state);
  write_sparse_block(*this, state);
  refresh_column_lines(*this);
}

}  // namespace zelmar::sparse_emitter
