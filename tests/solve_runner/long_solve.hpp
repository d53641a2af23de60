// A real solve that runs for minutes: a market-split problem (Cornuejols and Dawande), which
// branch and bound cannot finish quickly, so HiGHS is still busy when a test stops it. And a look
// at which processes are still running with a given folder on their command line or in their
// environment.
#pragma once

#include <dirent.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace zelmar::testing {

// Rows a[i][j] in 0..99 and right-hand sides d[i] = floor(sum_j a[i][j] / 2); 5 rows, 40 columns.
struct MarketSplit {
  std::vector<std::vector<int>> a;
  std::vector<int> d;
};

inline MarketSplit market_split() {
  MarketSplit ms;
  std::uint64_t state = 20240611;
  for (int i = 0; i < 5; ++i) {
    std::vector<int> row;
    int sum = 0;
    for (int j = 0; j < 40; ++j) {
      state = state * 6364136223846793005ULL + 1442695040888963407ULL;
      row.push_back(static_cast<int>((state >> 33) % 100));
      sum += row.back();
    }
    ms.a.push_back(row);
    ms.d.push_back(sum / 2);
  }
  return ms;
}

inline std::string int_list(const std::vector<int>& v) {
  std::string out = "[";
  for (std::size_t i = 0; i < v.size(); ++i) out += (i ? ", " : "") + std::to_string(v[i]);
  return out + "]";
}

// The OPL model: binary x, slack up/down per row, minimise the total slack.
inline std::string long_solve_model() {
  MarketSplit ms = market_split();
  std::string rows;
  for (std::size_t i = 0; i < ms.a.size(); ++i) rows += (i ? ", " : "") + int_list(ms.a[i]);
  return "range R = 1..5;\nrange C = 1..40;\nint a[R][C] = [" + rows +
         "];\nint d[R] = " + int_list(ms.d) +
         ";\ndvar boolean x[C];\ndvar float+ up[R];\ndvar float+ down[R];\n"
         "minimize sum(i in R) (up[i] + down[i]);\nsubject to {\n"
         "  forall(i in R) sum(j in C) a[i][j] * x[j] + up[i] - down[i] == d[i];\n}\n";
}

// The same problem as a script of its own for run_script.
inline std::string long_solve_script() {
  MarketSplit ms = market_split();
  std::string rows;
  for (std::size_t i = 0; i < ms.a.size(); ++i) rows += (i ? ", " : "") + int_list(ms.a[i]);
  return "import numpy as np\nfrom scipy.optimize import linprog\n"
         "a = np.array([" +
         rows + "], dtype=float)\nd = np.array(" + int_list(ms.d) +
         ", dtype=float)\nm, n = a.shape\n"
         "A = np.hstack([a, np.eye(m), -np.eye(m)])\n"
         "c = np.concatenate([np.zeros(n), np.ones(2 * m)])\n"
         "bounds = [(0, 1)] * n + [(0, None)] * (2 * m)\n"
         "integrality = [1] * n + [0] * (2 * m)\n"
         "print('solving', flush=True)\n"
         "r = linprog(c, A_eq=A, b_eq=d, bounds=bounds, integrality=integrality, method='highs')\n"
         "results_container['scipy_output'] = {'status': int(r.status)}\n";
}

// A model whose script takes tens of seconds to generate, in either back end, though it stays
// within the default limits (19 million loop steps, below the 20 million every machine allows):
// each point of its loop is read by a long condition, which the generator evaluates there (the
// Gurobi back end to check the read of a[i] at the points the condition lets through). At the
// optimum x = 1: only i = 1, 2, 3 pass (21 i^2 <= 189), and the least of a[1..3] bounds x.
inline std::string long_generation_model() {
  return "int n = 19000000;\nint a[1..3] = [1, 2, 3];\ndvar float x in 0..10;\nmaximize x;\n"
         "subject to {\n  forall(i in 1..n : i * i + 2 * i * i + 3 * i * i + 4 * i * i + 5 * i * i "
         "+ 6 * i * i <= 21 * 9) x <= a[i];\n}\n";
}

// The ids of the processes whose command line or environment mentions `text` (a child started
// with TMPDIR set to a test's folder has it in its environment, whatever its arguments). With
// `python_only`, only those whose program is a Python interpreter.
inline std::vector<int> processes_mentioning(const std::string& text, bool python_only = false) {
  std::vector<int> found;
  DIR* proc = ::opendir("/proc");
  if (proc == nullptr) return found;
  auto read_all = [](const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  };
  while (dirent* e = ::readdir(proc)) {
    std::string name = e->d_name;
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
    const std::string cmdline = read_all("/proc/" + name + "/cmdline");
    if (python_only) {
      std::string program = cmdline.substr(0, cmdline.find('\0'));
      program = program.substr(program.rfind('/') + 1);
      if (program.rfind("python", 0) != 0) continue;
    }
    if (cmdline.find(text) != std::string::npos ||
        read_all("/proc/" + name + "/environ").find(text) != std::string::npos)
      found.push_back(std::stoi(name));
  }
  ::closedir(proc);
  return found;
}

// Whether nothing of a run is left within `seconds`: no process with the test's TMPDIR and an
// empty TMPDIR. An interpreter that has stored its result may still be ending when zelmar exits,
// and a process killed with its parent may take a moment to go.
inline bool nothing_left(const std::string& tmp, double seconds) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  for (;;) {
    if (processes_mentioning(tmp).empty() && std::filesystem::is_empty(tmp)) return true;
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

}  // namespace zelmar::testing
