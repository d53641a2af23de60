// The solves after the first one of a model whose conditions read variables with an open side:
// N indices of two free columns tied by rows that bound one of them (w - u <= F and 2u - w <= 0
// give w <= 2F), and ten conditions `w[k] <= 20 || v[k] >= 6` over the first ten. The rows' big-M
// assumes |w| < 1e6 (BIG_M_DEFAULT); the script checks that assumption against the rows, and
// searches the conditions' truth values where the rows do not hold w within it. Two shapes:
// F = 400000 (the rows bound w by 800000, within the assumption) and F = 1500000 (by 3000000,
// beyond it). For each, the `--out py` script is run under a count of its linprog calls: the
// calls (LPs and MIPs), the script's seconds, the status and the objective, which must be the
// optimum worked out by hand, N * 2F - 60 (every w at 2F, so every condition needs v[k] = 6).
// With --reference=PATH an earlier build's script of the same model is run in turn with this
// build's.
//
//   condition_search_bench [--indices=N] [--python=PATH] [--reference=PATH] [--smoke]
//
// --smoke: 100 indices (CI checks that both shapes are solved to their optimum). Exit code 1
// when a script's answer is not the optimum.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "bench_files.hpp"
#include "condition_search_python.hpp"
#include "platform/solve_runner/python_finder.hpp"

namespace {

namespace fs = std::filesystem;
using zelmar::bench::read_file;
using zelmar::bench::write_file;

const char* kModel = R"(
int N = ...;
float F = ...;
range I = 1..N;
range K = 1..10;
dvar float w[I];
dvar float u[I];
dvar int v[K] in 0..10;

maximize sum(i in I) w[i] - sum(k in K) v[k];

subject to {
  forall(i in I) {
    w[i] - u[i] <= F;
    2 * u[i] - w[i] <= 0;
  }
  forall(k in K)
    w[k] <= 20 || v[k] >= 6;
}
)";

// Runs argv (no shell) with standard output and standard error into files; the exit status.
int run(const std::vector<std::string>& argv, const fs::path& out, const fs::path& err) {
  const pid_t pid = zelmar::bench::spawn_into(argv, out, err);
  if (pid == 0) return -1;
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

struct Counted {
  bool ran = false;
  long lp = 0, mip = 0;
  double seconds = 0;
  std::string status, objective;
};

// The script `program` writes for the model in `dir`, run under the count.
Counted count_solves(const std::string& program, const std::string& python, const fs::path& dir,
                     const std::string& tag) {
  Counted c;
  const fs::path script = dir / (tag + ".py");
  if (run({program, "solve", (dir / "model.mod").string(), (dir / "model.dat").string(), "--out",
           "py", "--out-file", script.string()},
          dir / (tag + ".export.out"), dir / (tag + ".export.err")) != 0)
    return c;
  if (run({python, (dir / "counting.py").string(), script.string()}, dir / (tag + ".out"),
          dir / (tag + ".err")) != 0)
    return c;
  std::istringstream line(read_file(dir / (tag + ".out")));
  c.ran = static_cast<bool>(line >> c.lp >> c.mip >> c.seconds >> c.status >> c.objective);
  return c;
}

void print(const char* who, const Counted& c) {
  if (!c.ran) {
    std::printf("      %-9s did not run\n", who);
    return;
  }
  std::printf("      %-9s %4ld solves (%ld LP, %ld MIP), %8.2f s, %s, objective %s\n", who,
              c.lp + c.mip, c.lp, c.mip, c.seconds, c.status.c_str(), c.objective.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  long indices = 10000;
  std::string python, reference;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a.rfind("--indices=", 0) == 0) {
      indices = std::atol(a.c_str() + 10);
    } else if (a.rfind("--python=", 0) == 0) {
      python = a.substr(9);
    } else if (a.rfind("--reference=", 0) == 0) {
      reference = a.substr(12);
    } else if (a == "--smoke") {
      indices = 100;
    } else {
      std::fprintf(stderr, "unknown argument: %s\n", argv[i]);
      return 2;
    }
  }
  if (indices < 10) {
    std::fprintf(stderr, "--indices must be at least 10\n");
    return 2;
  }
  if (!reference.empty() && ::access(reference.c_str(), X_OK) != 0) {
    std::fprintf(stderr, "no program to run at --reference=%s\n", reference.c_str());
    return 2;
  }
  if (python.empty()) python = zelmar::platform::detail::python_candidates(std::nullopt).front();
  const fs::path dir =
      fs::temp_directory_path() / ("condition_search_bench_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  write_file(dir / "model.mod", kModel);
  write_file(dir / "counting.py", zelmar::bench::py_count_linprog);
  bool right = true;
  for (const long far : {400000L, 1500000L}) {
    write_file(dir / "model.dat",
               "N = " + std::to_string(indices) + ";\nF = " + std::to_string(far) + ";\n");
    // Every w at its bound 2F and v[k] = 6 for the ten conditions.
    const double optimum = static_cast<double>(indices) * 2.0 * static_cast<double>(far) - 60.0;
    std::printf("%ld indices, rows bound w by %ld (%s the assumed 1e6), optimum %.1f\n", indices,
                2 * far, 2 * far < 1000000 ? "within" : "beyond", optimum);
    const Counted ours = count_solves(ZELMAR_CLI, python, dir, "ours");
    print("this", ours);
    right = right && ours.ran && ours.status == "OPTIMAL" &&
            std::atof(ours.objective.c_str()) == optimum;
    if (!reference.empty()) print("reference", count_solves(reference, python, dir, "reference"));
  }
  std::fflush(stdout);
  std::error_code ec;
  fs::remove_all(dir, ec);
  if (!right) std::printf("a script's answer is not the optimum\n");
  return right ? 0 : 1;
}
