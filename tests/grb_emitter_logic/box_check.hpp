// The box check of the Gurobi back end's logical rows: the script of a model is built up to its
// solve, then, for every point of a small box of the model's own variables, those variables are
// fixed and gurobipy says whether the rows admit the point. The rows are right when they admit
// exactly the points where the model's condition holds. For a point they must reject, each
// combination of the truth columns' 0/1 values moved by Gurobi's integrality tolerance (1e-5)
// into the continuous is tried as well: none may let the point through.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "grb_emitter_constraints/constraint_test_support.hpp"

namespace zelmar::grb_emitter::test {

struct BoxResult {
  int points = 0;
  int wrong = 0;            // points admitted or rejected against the condition
  int tolerance_leaks = 0;  // rejected points admitted with 0/1 columns at the tolerance
  int indicators = 0;       // indicator constraints in the model
  int truth_columns = 0;
  std::string detail;
};

// `box`: Python dict text from Gurobi variable name to the values to try; `condition`: a Python
// expression over v (the point, by variable name) that is true where the rows must admit it.
// `script_prefix` (Python run before the model is built) may change the helpers' constants.
inline BoxResult box_check(const std::string& mod, const std::string& box,
                           const std::string& condition, const std::string& tweak = "") {
  platform::OPLCompiler compiler;
  std::string code = compiler.compile_model(mod, std::nullopt, "gurobi").code;
  const std::size_t solve = code.find("\nmodel.optimize()");
  EXPECT_NE(solve, std::string::npos);
  code = code.substr(0, solve + 1);
  if (!tweak.empty()) {
    // After the helpers are defined, before the first row is built.
    const std::size_t model_line = code.find("\nmodel = gp.Model(");
    code.insert(model_line + 1, tweak + "\n");
  }
  code += R"PY(
import json as _bj, itertools as _bi, random as _br
model.Params.OutputFlag = 0
model.update()
_box = )PY" +
          box + R"PY(
def _cond(v):
    return bool()PY" +
          condition + R"PY()
_names = list(_box)
_vars = {n: model.getVarByName(n) for n in _names}
_aux = list(_zmr_cols) if '_zmr_cols' in globals() else []
_gen = model.NumGenConstrs
_res = {'points': 0, 'wrong': 0, 'leaks': 0, 'detail': []}
_rng = _br.Random(7)
for _pt in _bi.product(*(_box[n] for n in _names)):
    v = dict(zip(_names, _pt))
    for n in _names:
        _vars[n].LB = v[n]
        _vars[n].UB = v[n]
    model.optimize()
    _res['points'] += 1
    admitted = model.Status == GRB.OPTIMAL
    if admitted != _cond(v):
        _res['wrong'] += 1
        _res['detail'].append('%r admitted=%r' % (v, admitted))
    if admitted or _gen or not _aux:
        continue
    _combos = list(_bi.product((0, 1), repeat=len(_aux))) if len(_aux) <= 6 else \
        [tuple(_rng.randint(0, 1) for _ in _aux) for _ in range(64)]
    for z in _aux:
        z.VType = GRB.CONTINUOUS
    for w in _combos:
        for z, side in zip(_aux, w):
            z.LB, z.UB = (0.0, 1e-5) if side == 0 else (1.0 - 1e-5, 1.0)
        model.optimize()
        if model.Status == GRB.OPTIMAL:
            _res['leaks'] += 1
            _res['detail'].append('%r admitted with 0/1 columns at the tolerance %r' % (v, w))
            break
    for z in _aux:
        z.VType = GRB.BINARY
        z.LB, z.UB = 0.0, 1.0
_res['indicators'] = _gen
_res['aux'] = len(_aux)
_res['detail'] = _res['detail'][:4]
print('BOXCHECK ' + _bj.dumps(_res))
)PY";
  const std::filesystem::path file = std::filesystem::temp_directory_path() /
                                     ("zelmar_box_check_" + std::to_string(::getpid()) + ".py");
  {
    std::ofstream out(file);
    out << code;
  }
  testing::RunOptions options;
  options.timeout_seconds = 240;
  testing::ProgramRun run = testing::run_program({ZELMAR_GRB_TEST_PYTHON, file.string()}, options);
  std::filesystem::remove(file);
  BoxResult result;
  const std::size_t at = run.out.find("BOXCHECK ");
  if (at == std::string::npos) {
    ADD_FAILURE() << "box check did not run: " << run.err << "\n" << code;
    return result;
  }
  const std::size_t end = run.out.find('\n', at);
  const nlohmann::json j = nlohmann::json::parse(run.out.substr(at + 9, end - at - 9));
  result.points = j["points"];
  result.wrong = j["wrong"];
  result.tolerance_leaks = j["leaks"];
  result.indicators = j["indicators"];
  result.truth_columns = j["aux"];
  for (const auto& d : j["detail"]) result.detail += d.get<std::string>() + "\n";
  return result;
}

}  // namespace zelmar::grb_emitter::test
