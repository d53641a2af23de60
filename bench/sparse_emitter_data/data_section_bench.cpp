// The data section on one large parameter: its time must grow linearly with the data.
//   labelled list  a set of N labels and a parameter over it given as a list of N reals
//   keyed          the same parameter given as a mapping label -> real
//   rows           a parameter over a set of sqrt(N) labels and a range of sqrt(N) values
// Only the data section is timed; the generator is made fresh, untimed, for every run.
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>

#include "sparse_emitter/sparse_emitter.hpp"

namespace {

using zelmar::Value;
using zelmar::sparse_emitter::SciPyCSCCodeGenerator;

// Times code generation for one big parameter by building a small model tree and matching data by
// hand, without the parser. Each BM_ function assembles both once, before the timing loop, and
// passes them to run_section, which alone touches the generator and the clock. The tree and the
// data meet only by name: S, p, q and R must be spelled alike in both.
Value decl(const char* type, const char* name, Value dims = Value()) {
  Value d = Value::dict({{"type", type}, {"name", name}});
  if (!dims.is_none()) d.set("dimensions", dims);
  return d;
}

Value num(std::int64_t v) { return Value::dict({{"type", "number"}, {"value", v}}); }

// The objective is the constant 0 and there are no constraints, so the declarations are all that
// varies between the benchmarks.
Value model(Value decls) {
  return Value::dict({{"declarations", decls},
                      {"objective", Value::dict({{"type", "minimize"}, {"expression", num(0)}})},
                      {"constraints", Value::list()}});
}

// Labels run from s0 to s(n-1), so they are distinct and the set keeps exactly n members.
Value labels(std::int64_t n) {
  std::vector<Value> out;
  out.reserve(static_cast<std::size_t>(n));
  for (std::int64_t i = 0; i < n; ++i) out.emplace_back("s" + std::to_string(i));
  return Value::list(std::move(out));
}

Value set_dim() { return Value::dict({{"type", "named_set_dimension"}, {"name", "S"}}); }

void run_section(benchmark::State& state, const Value& ast, const Value& data) {
  std::size_t bytes = 0;
  for (auto _ : state) {
    // Construction, the byte count and the destruction below stay off the clock; the timer must be
    // running again when the iteration ends.
    state.PauseTiming();
    auto gen = std::make_unique<SciPyCSCCodeGenerator>(ast, data);
    state.ResumeTiming();
    gen->_generate_data_declarations(gen->data_dict);
    state.PauseTiming();
    // Reset in each run, so the counter reports one script's size, not the sum over iterations;
    // the +1 stands for each line's newline.
    bytes = 0;
    for (const auto& line : gen->scipy_code_lines) bytes += line.size() + 1;
    gen.reset();
    state.ResumeTiming();
  }
  state.counters["script_MB"] = static_cast<double>(bytes) / 1e6;
  // Counts range(0) items per run, so a benchmark must really build that many values.
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_LabelledList(benchmark::State& state) {
  const std::int64_t n = state.range(0);
  Value ast =
      model(Value::list({decl("typed_set_external", "S"),
                         decl("parameter_external_indexed", "p", Value::list({set_dim()}))}));
  std::vector<Value> values;
  values.reserve(static_cast<std::size_t>(n));
  for (std::int64_t i = 0; i < n; ++i) values.emplace_back(0.5 * static_cast<double>(i));
  Value data = Value::dict({{"S", labels(n)}, {"p", Value::list(std::move(values))}});
  run_section(state, ast, data);
}

void BM_Keyed(benchmark::State& state) {
  const std::int64_t n = state.range(0);
  Value ast =
      model(Value::list({decl("typed_set_external", "S"),
                         decl("parameter_external_indexed", "p", Value::list({set_dim()}))}));
  Value set = labels(n);
  Value keyed = Value::dict();
  keyed.as_dict().reserve(static_cast<std::size_t>(n));
  // Keys are taken from the set's own labels, so each one matches a member: s2 maps to 0.5.
  for (std::int64_t i = 0; i < n; ++i) keyed.set(set.items()[i], 0.25 * static_cast<double>(i));
  Value data = Value::dict({{"S", set}, {"p", keyed}});
  run_section(state, ast, data);
}

void BM_Rows(benchmark::State& state) {
  // Arg is the number of cells: 1000000 gives side 1000. Use perfect squares, or side * side no
  // longer equals the item count reported by run_section.
  const std::int64_t side = static_cast<std::int64_t>(std::llround(std::sqrt(state.range(0))));
  Value range_dim = Value::dict(
      {{"type", "named_range_dimension"}, {"name", "R"}, {"start", num(1)}, {"end", num(side)}});
  Value range = Value::dict(
      {{"type", "range_declaration_inline"}, {"name", "R"}, {"start", num(1)}, {"end", num(side)}});
  Value ast = model(
      Value::list({decl("typed_set_external", "S"), range,
                   decl("parameter_external_indexed", "q", Value::list({set_dim(), range_dim}))}));
  std::vector<Value> rows;
  for (std::int64_t i = 0; i < side; ++i) {
    std::vector<Value> row;
    row.reserve(static_cast<std::size_t>(side));
    // Column j belongs to range value j + 1, as R starts at 1. Cells are integers, unlike the
    // reals of the other two benchmarks.
    for (std::int64_t j = 0; j < side; ++j) row.emplace_back(i + j);
    rows.push_back(Value::list(std::move(row)));
  }
  Value data = Value::dict({{"S", labels(side)}, {"q", Value::list(std::move(rows))}});
  run_section(state, ast, data);
}

}  // namespace

// With sizes ten times apart, linear growth shows as roughly ten times the time.
BENCHMARK(BM_LabelledList)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Keyed)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Rows)->Arg(1000000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
