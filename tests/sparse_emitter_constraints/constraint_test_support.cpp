/*
 * Turns a model into a generator whose columns are already in place, then reads built rows back
 * and tests them at points. The path starts in generator_for or generator_with, both of which end
 * in add_columns; the caller then builds constraints and passes the generator or build state to
 * rows_of. Columns must exist before the build, since rows refer to variables by column index. The
 * resulting Rows feed satisfies, which possible_values calls once per 0/1 assignment.
 */
#include "constraint_test_support.hpp"

#include <cmath>

#include "harness.hpp"
#include "shared_types/pytext.hpp"
#include "sparse_emitter/iteration.hpp"

namespace zelmar::sparse_emitter::ctest {

namespace {

std::string text_of(const Value& v) { return v.is_str() ? v.as_str() : py_str(v); }

// The iterator range that enumerates one declared dimension.
Value dimension_range(const Value& dim) {
  const std::string t = dim.get("type").as_str();
  if (t == "range_index")
    return Value::dict(
        {{"type", "range_specifier"}, {"start", dim.at("start")}, {"end", dim.at("end")}});
  if (t == "named_range_dimension")
    return Value::dict({{"type", "named_range"}, {"name", dim.at("name")}});
  // Any type other than the two above is taken as a named set, so such a dimension must carry a
  // name.
  return Value::dict({{"type", "named_set"}, {"name", dim.at("name")}});
}

// An empty Value leaves that side open. An unknown or missing type falls through to the last line:
// a continuous column with no bounds.
Column typed_column(const std::string& name, const std::string& var_type) {
  if (var_type == "boolean") return {name, Value(0), Value(1), true};
  if (var_type == "int") return {name, Value(), Value(), true};
  if (var_type == "int+") return {name, Value(0), Value(), true};
  if (var_type == "float+") return {name, Value(0), Value(), false};
  return {name, Value(), Value(), false};
}

void add_declared_columns(SciPyCSCCodeGenerator& gen) {
  std::vector<Column> columns;
  for (const Value& decl : gen.ast.at("declarations").items()) {
    const std::string t = decl.get("type").is_str() ? decl.get("type").as_str() : "";
    // Parameters, sets and other declarations get no column.
    if (t != "dvar" && t != "dvar_indexed") continue;
    const std::string base = decl.at("name").as_str();
    const std::string var_type = decl.get("var_type").is_str() ? decl.get("var_type").as_str() : "";
    if (t == "dvar") {
      columns.push_back(typed_column(base, var_type));
      continue;
    }
    std::vector<Value> iterators;
    std::size_t k = 0;
    // Each dimension gets its own iterator name (_d0, _d1, ...) so that one binding cannot replace
    // another; the callback uses the values by position.
    for (const Value& dim : decl.at("dimensions").items())
      iterators.push_back(iter("_d" + std::to_string(k++), dimension_range(dim)));
    for_each_index_combination(gen, Value::list(iterators), Value::dict(),
                               [&](const Value&, const std::vector<Value>& values) {
                                 std::string n = base;
                                 // For base x and values 1 and "a" the name becomes x_1_a.
                                 for (const Value& v : values) n += "_" + text_of(v);
                                 columns.push_back(typed_column(n, var_type));
                               });
  }
  add_columns(gen, columns);
}

}  // namespace

void add_columns(SciPyCSCCodeGenerator& gen, const std::vector<Column>& columns) {
  if (!gen.integrality) gen.integrality.emplace();
  for (const Column& col : columns) {
    // The index is the size before the push, so the first column gets 0. The name, bounds,
    // integrality and cost vectors grow together, and one index must address the same column in
    // all of them.
    gen.var_indices.set(col.name, static_cast<std::int64_t>(gen.var_names.size()));
    gen.var_names.push_back(col.name);
    gen.bounds.push_back(BoundPair{col.lower, col.upper});
    gen.integrality->push_back(col.integer ? 1 : 0);
    gen.c.push_back(0.0);
  }
}

std::unique_ptr<SciPyCSCCodeGenerator> generator_for(const std::string& mod,
                                                     const std::string& dat) {
  // No data text: the model has no .dat at all.
  auto [ast, data] = dat.empty() ? parse(mod) : parse(mod, dat);
  auto gen = std::make_unique<SciPyCSCCodeGenerator>(ast, data);
  add_declared_columns(*gen);
  return gen;
}

std::unique_ptr<SciPyCSCCodeGenerator> generator_with(Value ast,
                                                      const std::vector<Column>& columns) {
  auto gen = std::make_unique<SciPyCSCCodeGenerator>(ast, Value::dict());
  add_columns(*gen, columns);
  return gen;
}

namespace {

std::vector<std::map<std::int64_t, double>> rows_from(std::size_t n_rows,
                                                      const std::vector<std::int64_t>& r,
                                                      const std::vector<std::int64_t>& c,
                                                      const std::vector<double>& d) {
  std::vector<std::map<std::int64_t, double>> out(n_rows);
  // Row numbers at or beyond n_rows throw, while a row without triplets stays an empty map.
  for (std::size_t k = 0; k < r.size(); ++k) out.at(static_cast<std::size_t>(r[k]))[c[k]] = d[k];
  return out;
}

}  // namespace

Rows rows_of(const SciPyCSCCodeGenerator& gen) {
  Rows out;
  out.b_eq = gen.b_eq;
  out.b_ub = gen.b_ub;
  for (const auto& row : gen.A_eq.rows()) out.eq.emplace_back(row.begin(), row.end());
  for (const auto& row : gen.A_ub.rows()) out.ub.emplace_back(row.begin(), row.end());
  // The right-hand sides set the row count. Padding with empty maps keeps rows that have no
  // coefficients, so satisfies can index both vectors alike.
  out.eq.resize(out.b_eq.size());
  out.ub.resize(out.b_ub.size());
  return out;
}

Rows rows_of(const ConstraintBuildState& s) {
  Rows out;
  out.b_eq = s.b_eq;
  out.b_ub = s.b_ub;
  out.eq = rows_from(s.b_eq.size(), s.A_eq_rows, s.A_eq_cols, s.A_eq_data);
  out.ub = rows_from(s.b_ub.size(), s.A_ub_rows, s.A_ub_cols, s.A_ub_data);
  return out;
}

bool satisfies(const Rows& rows, const std::vector<double>& point) {
  // An empty row sums to 0, so {} <= -1 fails at every point and {} <= 0 always holds.
  auto dot = [&](const std::map<std::int64_t, double>& row) {
    double s = 0.0;
    for (const auto& [j, v] : row) s += v * point.at(static_cast<std::size_t>(j));
    return s;
  };
  for (std::size_t i = 0; i < rows.eq.size(); ++i)
    if (std::fabs(dot(rows.eq[i]) - rows.b_eq[i]) > 1e-9) return false;
  for (std::size_t i = 0; i < rows.ub.size(); ++i)
    if (dot(rows.ub[i]) > rows.b_ub[i] + 1e-9) return false;
  return true;
}

std::vector<int> possible_values(const Rows& rows, const std::vector<double>& fixed,
                                 std::size_t n_columns, std::size_t target) {
  // fixed must not be longer than n_columns, because the subtraction is unsigned. The loop doubles
  // with each free column, so keep their number small.
  const std::size_t free = n_columns - fixed.size();
  bool seen[2] = {false, false};
  for (std::size_t mask = 0; mask < (std::size_t{1} << free); ++mask) {
    std::vector<double> point = fixed;
    // Bit k sets column fixed.size() + k: with two fixed columns out of four, mask 2 gives column
    // 2 the value 0 and column 3 the value 1.
    for (std::size_t k = 0; k < free; ++k) point.push_back((mask >> k) & 1U ? 1.0 : 0.0);
    if (satisfies(rows, point)) seen[point.at(target) != 0.0] = true;
  }
  // The result is ascending, and empty when no assignment satisfies the rows.
  std::vector<int> out;
  for (int z = 0; z <= 1; ++z)
    if (seen[z]) out.push_back(z);
  return out;
}

}  // namespace zelmar::sparse_emitter::ctest
