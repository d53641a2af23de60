#include "sparse_emitter/post_solve_lines.hpp"

namespace zelmar::sparse_emitter {

void fail_lines(std::vector<SolverBlockLine>& lines, int level, const std::string& R,
                const std::string& status, const std::string& message) {
  lines.push_back({level, R + "['status'], " + R + "['message'], " + R + "['objective_value'] = '" +
                              status + "', " + message + ", None"});
  lines.push_back({level, R + ".pop('solution', None)"});
  lines.push_back({level, R + ".pop('stats', None)"});
  lines.push_back({level, "print('Optimization failed: ' + " + R + "['message'])"});
  lines.push_back({level, "return"});
}

void optimum_lines(std::vector<SolverBlockLine>& lines, const std::string& R,
                   const std::string& best, const std::string& heading, const std::string& tail) {
  lines.push_back({1, "x = " + best + ".x"});
  lines.push_back({1, "value = (-" + best + ".fun if sense == 'maximize' else " + best +
                          ".fun) + objective_offset"});
  lines.push_back({1, "print(" + heading + ")"});
  lines.push_back({1, "for i, name in enumerate(var_names):"});
  lines.push_back({2, "if abs(x[i]) > 1e-8:"});
  lines.push_back({3, "print(f'{name}: {x[i]}')"});
  lines.push_back({1, "print(f'Objective value: {value}')"});
  lines.push_back({1, R + ".pop('message', None)"});
  lines.push_back({1, R + "['status'] = 'OPTIMAL'"});
  lines.push_back({1, R + "['solution'] = {name: x[i] for i, name in enumerate(var_names)}"});
  lines.push_back({1, R + "['objective_value'] = value"});
  lines.push_back({1, "stats = " + R + ".setdefault('stats', {})"});
  lines.push_back({1, "stats['status'] = " + best + ".status"});
  lines.push_back(
      {1, "stats['message'] = " + best + ".message + ' (' + note + " + tail + " + ')'"});
  lines.push_back({1, "stats['nit'] = " + best + ".nit"});
  lines.push_back({1, "stats['scipy_version'] = scipy.__version__"});
}

std::vector<SolverBlockLine> whole_value_lines(int level) {
  const int in = level + 1;
  return {
      {level, "ints = [j for j in range(len(c)) if integrality[j]]"},
      {level, "cont = np.ones(len(c))"},
      {level, "cont[ints] = 0.0"},
      {level, "be = np.asarray(b_eq, dtype=float)"},
      {level, "def slipped(point, keep):"},
      {in, "x = np.array(point, dtype=float)"},
      {in, "x[ints] = np.round(x[ints])"},
      {in, "broken = False"},
      {in,
       "for A, rhs, two_sided in ((A_ub[keep] if keep else None, b[keep], False), (A_eq, be, "
       "True)):"},
      {in + 1, "if A is None or not len(rhs):"},
      {in + 2, "continue"},
      {in + 1, "gap = A @ x - rhs"},
      {in + 1,
       "room = 1e-7 * (1.0 + abs(A) @ (abs(x) * cont)) + 1e-12 * (abs(A) @ abs(x) + "
       "abs(rhs))"},
      {in + 1, "broken = broken or bool(np.any((abs(gap) if two_sided else gap) > room))"},
      {in, "if not broken:"},
      {in + 1, "return None"},
      {in,
       "return [j for j in ints if abs(point[j] - x[j]) > 1e-9 and bounds[j][0] is not None "
       "and bounds[j][1] is not None and bounds[j][1] - bounds[j][0] <= 1]"},
  };
}

}  // namespace zelmar::sparse_emitter
