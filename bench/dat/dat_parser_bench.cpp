// Throughput of the .dat parser: a 100 MB file of numbers (a two-dimensional table of reals and
// integers in the forms data files use), and a smaller file of tuple sets and keyed arrays.
// Run: dat_parser_bench  (bytes_per_second is the figure to read).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "platform/compiler/core/dat_parser.hpp"

namespace {

// Deterministic pseudo-random numbers, so every run parses the same text.
struct Rng {
  std::uint64_t s = 0x2545F4914F6CDD1Dull;
  std::uint64_t next() {
    s ^= s << 13;
    s ^= s >> 7;
    s ^= s << 17;
    return s;
  }
};

// `bytes` of "name = [[...] [...] ...];" entries, 1000 numbers a row, rows of 1000 per entry.
std::string numbers_file(std::size_t bytes) {
  std::string out;
  out.reserve(bytes + 4096);
  Rng rng;
  int entry = 0;
  while (out.size() < bytes) {
    out += "table" + std::to_string(entry++) + " = [\n";
    for (int row = 0; row < 1000 && out.size() < bytes; ++row) {
      out += "  [";
      for (int col = 0; col < 1000; ++col) {
        if (col > 0) out += (col % 2) ? ", " : " ";
        std::uint64_t r = rng.next();
        switch (r % 4) {
          case 0:
            out += std::to_string(r % 100000);
            break;  // 12345
          case 1:
            out += std::to_string(r % 1000) + "." + std::to_string(r % 97);
            break;  // 12.34
          case 2:
            out += "-" + std::to_string(r % 10000) + ".5e-3";
            break;  // -12.5e-3
          default:
            out += std::to_string((r % 2000000) / 7.0);
            break;  // 1234.567890
        }
      }
      out += "]\n";
    }
    out += "];\n";
  }
  return out;
}

// Tuple sets, tuple arrays and keyed arrays keyed by labels and by tuples.
std::string structured_file(std::size_t bytes) {
  std::string out;
  out.reserve(bytes + 4096);
  Rng rng;
  int entry = 0;
  while (out.size() < bytes) {
    std::string n = std::to_string(entry++);
    out += "Arcs" + n + " = {";
    for (int i = 0; i < 2000; ++i)
      out += "<n" + std::to_string(i) + " n" + std::to_string(rng.next() % 2000) + " " +
             std::to_string(rng.next() % 100) + "> ";
    out += "};\ncost" + n + " = #[";
    for (int i = 0; i < 2000; ++i)
      out += "<n" + std::to_string(i) + ", " + std::to_string(i) +
             ">: " + std::to_string(rng.next() % 1000) + ".25, ";
    out += "<end, 0>: 0]#;\nnamed" + n + " = #[";
    for (int i = 0; i < 2000; ++i)
      out += "k" + std::to_string(i) + ": #<a: " + std::to_string(i) + ", b: \"s\">#\n";
    out += "]#;\n";
  }
  return out;
}

void BM_ParseNumbers100MB(benchmark::State& state) {
  static const std::string text = numbers_file(100u * 1024 * 1024);
  for (auto _ : state) {
    zelmar::Value data = zelmar::platform::parse_dat(text);
    benchmark::DoNotOptimize(data);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ParseNumbers100MB)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ParseStructured(benchmark::State& state) {
  static const std::string text = structured_file(20u * 1024 * 1024);
  for (auto _ : state) {
    zelmar::Value data = zelmar::platform::parse_dat(text);
    benchmark::DoNotOptimize(data);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ParseStructured)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
