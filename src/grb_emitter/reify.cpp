// Truth values of comparisons over decision variables, and the constraints built from them:
// counts of comparisons, booleans tied to comparisons, comparisons inside arithmetic and the
// objective, and `!=`.
//
// A comparison used as a number is written where it stands as a call of the script's own
// _zmr_truth, which adds one 0/1 column z with z = 1 exactly when the comparison holds. The call
// is evaluated where Python evaluates the expression: once per term inside a gp.quicksum
// generator, once per iteration inside an emitted loop, so each column is tied to the values of
// the loop variables bound at that point and no scope bookkeeping is needed (nor can a key name
// a loop variable that is not bound, or a list be left half-filled by a failure).
//
// The script decides every row from the columns it reads (the difference d = lhs - rhs as a
// gurobipy LinExpr, each column's bounds and type), because coefficients may come from data that
// only the script knows:
// - Over integer columns whose coefficients are decimals of up to 9 places or fractions with
//   denominators up to 10^4, with k the least common denominator, the comparison is stated on
//   its lattice (one column with a coefficient that is not whole in its own units, k = 1/|a|, so
//   its rows keep the column's magnitude): k*d with a whole threshold (floor/ceil: `> 2.5` is `>=
//   3`, `<= 2.5` is `<= 2`), so its negation misses it by exactly 1. `==` against a threshold off
//   the lattice never holds. Where k*d would have coefficients above 1e9, the same threshold is
//   stated on d itself with a margin of one step, 1/k. The lattice needs whole columns: where the
//   model's integer columns, each off by Gurobi's integrality tolerance, could move k*d by a
//   quarter, the script tightens the model's IntFeasTol (to 1e-9 at least): with 1.000001 * x over
//   x in 0..10^6 (k = 10^6) the default 1e-5 admits x = 2.000003 as whole and as "> 2.000003".
//   Otherwise the margin is the continuous one, max(1e-4, 1e-5 * R) over the bound range R of d
//   (1e-4 without finite bounds), the rule the SciPy back end uses, so both back ends state every
//   comparison alike (where R > 10 it is read from the bounds that the rows built so far imply, by
//   interval propagation, so a point pinned by equalities inside a wide box keeps a small margin).
//   A continuous column that the equality rows built so far pin to whole values (z == x + 3
//   over an integer x) counts as an integer column here (_zmr_pinned, written only where a
//   top-level equality reads a continuous column).
// - z = 1 forces the comparison, z = 0 its negation by the margin; for `==` the negation is one
//   of d >= g or d <= -g, chosen by two more 0/1 columns (p + q = 1 - z), so `==` is exact both
//   ways; `!=` is 1 - (==).
// - Each implication "z = v forces e <= t" is a big-M row with M = (largest e) - t, which
//   includes the margin on the side that carries it (M + 1 over whole values), only when a 0/1
//   column off by Gurobi's integrality tolerance (1e-5) plus its feasibility tolerance (1e-6)
//   moves the row by at most a quarter of the margin; a side without a finite bound, or an M
//   too wide for that, gets a gurobipy indicator constraint, which needs no M. With M = 1e3 and
//   the continuous margin 1e-4, for instance, the row would move by 1e-2: a point 1e-3 past the
//   threshold would be accepted on both sides.
// - A comparison whose bounds decide it (d <= 0 over the whole box) is the constant 1 or 0.
#include <algorithm>
#include <string>

#include "grb_emitter/grb_emitter.hpp"
#include "grb_emitter/loops_support.hpp"
#include "shared_types/pytext.hpp"
#include "shared_types/script_text.hpp"

namespace zelmar::grb_emitter {

namespace {

// The script's helper functions, written once after the prologue.
constexpr const char* kHelperLines[] = {
    "# Truth columns of comparisons: z = 1 exactly when the comparison holds. Bounds,",
    "# integrality and the big-M of each row are read from the columns themselves when the",
    "# script runs.",
    "from fractions import Fraction as _zmrF",
    "_zmr_cols = {}",
    "_ZMR_INF = 1e20",
    "_ZMR_INT_TOL = 1e-5",
    "_ZMR_FEAS_TOL = 1e-6",
    "",
    "_zmr_model = [None]",
    "",
    "def _zmr_box(v):",
    "    known = _zmr_cols.get(v)",
    "    if known is not None:",
    "        return known",
    "    try:",
    "        lb, ub, vtype = v.LB, v.UB, v.VType",
    "    except (gp.GurobiError, AttributeError):",
    "        # A column the script added since the last update: its attributes read after one.",
    "        _zmr_model[0].update()",
    "        lb, ub, vtype = v.LB, v.UB, v.VType",
    "    return (lb if lb > -_ZMR_INF else -math.inf, ub if ub < _ZMR_INF else math.inf,",
    "            vtype in ('B', 'I'))",
    "",
    "def _zmr_binary(model):",
    "    z = model.addVar(vtype=GRB.BINARY, name='cmp_aux_' + str(len(_zmr_cols)))",
    "    _zmr_cols[z] = (0.0, 1.0, True)",
    "    # Other lines of the script read the attributes of the columns they meet (VType, LB).",
    "    model.update()",
    "    return z",
    "",
    "def _zmr_terms(lhs, rhs):",
    "    d = gp.LinExpr(lhs) - rhs",
    "    acc = {}",
    "    for k in range(d.size()):",
    "        v = d.getVar(k)",
    "        acc[v] = acc.get(v, 0.0) + d.getCoeff(k)",
    "    return [(a, v) for v, a in acc.items() if a != 0.0], d.getConstant()",
    "",
    "def _zmr_range(terms, c, implied=None):",
    "    lo = hi = c",
    "    for a, v in terms:",
    "        l, u, _ = _zmr_box(v)",
    "        if implied and v in implied:",
    "            l, u = max(l, implied[v][0]), min(u, implied[v][1])",
    "        if a > 0:",
    "            lo, hi = lo + a * l, hi + a * u",
    "        else:",
    "            lo, hi = lo + a * u, hi + a * l",
    "    return lo, hi",
    "",
    "# Bounds the rows built so far imply (a few rounds of interval propagation, as MIP presolvers",
    "# do), for the continuous margin only: a point pinned by equalities inside a wide box",
    "# keeps the small margin of its real range. Run again only once the rows have doubled.",
    "_zmr_implied = {}",
    "_zmr_rows_seen = [0]",
    "",
    "def _zmr_propagate(model):",
    "    model.update()",
    "    n = model.NumConstrs",
    "    if n == 0 or n < 2 * _zmr_rows_seen[0] or n > 100000:",
    "        return",
    "    _zmr_rows_seen[0] = n",
    "    rows = []",
    "    for con in model.getConstrs():",
    "        row = model.getRow(con)",
    "        rows.append(([(row.getCoeff(k), row.getVar(k)) for k in range(row.size())],",
    "                     con.Sense, con.RHS))",
    "    def bounds(v):",
    "        l, u, _ = _zmr_box(v)",
    "        if v in _zmr_implied:",
    "            l, u = max(l, _zmr_implied[v][0]), min(u, _zmr_implied[v][1])",
    "        return l, u",
    "    for _ in range(5):",
    "        changed = False",
    "        for terms, sense, rhs in rows:",
    "            for sgn in ((1,) if sense == '<' else (-1,) if sense == '>' else (1, -1)):",
    "                # sgn * (sum a x) <= sgn * rhs: each term is at most the rest's least",
    "                # value away.",
    "                lows = []",
    "                for a, v in terms:",
    "                    l, u = bounds(v)",
    "                    b = sgn * a",
    "                    lows.append(b * l if b > 0 else b * u)",
    "                open_terms = sum(1 for t in lows if math.isinf(t))",
    "                finite = sum(t for t in lows if not math.isinf(t))",
    "                for (a, v), low in zip(terms, lows):",
    "                    if open_terms - (1 if math.isinf(low) else 0) > 0:",
    "                        continue",
    "                    rest = finite - (0.0 if math.isinf(low) else low)",
    "                    b = sgn * a",
    "                    lim = (sgn * rhs - rest) / b",
    "                    lim += 1e-9 * max(1.0, abs(lim)) * (1 if b > 0 else -1)",
    "                    l, u = bounds(v)",
    "                    if b > 0 and lim < u - 1e-9 * max(1.0, abs(u)):",
    "                        _zmr_implied[v] = (l, lim)",
    "                        changed = True",
    "                    elif b < 0 and lim > l + 1e-9 * max(1.0, abs(l)):",
    "                        _zmr_implied[v] = (lim, u)",
    "                        changed = True",
    "        if not changed:",
    "            break",
    "",
    "# A factor k making k * (sum of terms) whole at every integer point, or 0 when there is none",
    "# (a continuous column, or a coefficient that is neither a decimal of up to 9 places nor a",
    "# fraction with a denominator up to 10**4). A coefficient the script computed (2e-06 * 5 is",
    "# 9.999999999999999e-06) counts as the decimal it is within a few units of its last place.",
    "def _zmr_decimal(a):",
    "    for p in range(10):",
    "        s = a * 10**p",
    "        if abs(s - round(s)) <= 8 * math.ulp(s):",
    "            return _zmrF(int(round(s)), 10**p)",
    "    return None",
    "",
    "# a as the exact fraction of its written decimals (or one with a denominator up to 10^4",
    "# within rounding), or None.",
    "def _zmr_exact(a):",
    "    f = _zmrF(repr(a))",
    "    if f.denominator > 10**9:",
    "        f = _zmr_decimal(a)",
    "    if f is None:",
    "        f = _zmrF(a).limit_denominator(10000)",
    "        if abs(float(f) - a) > 1e-12 * max(1.0, abs(a)):",
    "            return None",
    "    return f",
    "",
    "def _zmr_scale(terms):",
    "    k = 1",
    "    for a, v in terms:",
    "        if not _zmr_box(v)[2]:",
    "            return 0",
    "        f = _zmr_exact(a)",
    "        if f is None:",
    "            return 0",
    "        k = k * f.denominator // math.gcd(k, f.denominator)",
    "        if k > 10**12:",
    "            return 0",
    "    return k",
    "",
    "# The lattice holds only while the integer columns are whole: a column off by the integrality",
    "# tolerance moves the scaled row by |a| times it. Where the model's columns (not the truth",
    "# columns, which the rows tie to whole values) could move it by a quarter step, the model's",
    "# tolerance is tightened (to 1e-9 at least, Gurobi's least).",
    "# A scaled row whose values reach beyond 1e9 leaves a step of 1 near the last digits the",
    "# solver keeps in its default numerics (such rows have been solved a step off): the model is",
    "# then solved with Gurobi's most careful numerics, and with its aggressive presolve: with the",
    "# careful numerics and the default presolve, Gurobi has proved bounds that cut the optimum of",
    "# models with indicator rows whose right-hand sides reach 1e11.",
    "def _zmr_whole_columns(terms, c=0.0):",
    "    global _ZMR_INT_TOL",
    "    spread = sum(abs(a) for a, v in terms if v not in _zmr_cols)",
    "    if spread * _ZMR_INT_TOL > 0.25:",
    "        _ZMR_INT_TOL = max(1e-9, 0.25 / spread)",
    "        _zmr_model[0].Params.IntFeasTol = _ZMR_INT_TOL",
    "    lo, hi = _zmr_range(terms, c)",
    "    reach = max([abs(c)] + [abs(e) for e in (lo, hi) if math.isfinite(e)])",
    "    if reach > 1e9 and _zmr_model[0].Params.NumericFocus < 3:",
    "        _zmr_model[0].Params.NumericFocus = 3",
    "        _zmr_model[0].Params.Presolve = 2",
    "",
    "# terms + c op 0 over whole terms: a whole threshold by floor/ceil, margin 1. The threshold",
    "# is whole within rounding noise only (0.1 * 30, a few hundred units in its last place):",
    "# 5181799999.4, 0.6 steps from a whole number, stays where it is.",
    "def _zmr_lattice(terms, c, op):",
    "    whole = abs(c - round(c)) <= 1e-13 * max(1.0, abs(c))",
    "    if whole:",
    "        c = float(round(c))",
    "    if op == '<=':",
    "        return terms, -float(math.floor(-c)), '<=', 1.0",
    "    if op == '<':",
    "        return terms, -float(math.ceil(-c) - 1), '<=', 1.0",
    "    if op == '>=':",
    "        return terms, -float(math.ceil(-c)), '>=', 1.0",
    "    if op == '>':",
    "        return terms, -float(math.floor(-c) + 1), '>=', 1.0",
    "    return terms, c, ('==' if whole else 'never'), 1.0",
    "",
    "# terms + c times a factor k > 0 that makes the coefficients whole over integer columns,",
    "# as (scaled terms, k * c, k), or None. One column with a fractional coefficient a is that",
    "# column in its own units (k = 1 / |a|): scaled to a whole coefficient, a six-place a over",
    "# a column near 10^4 gives values near 10^10, which the solver resolves to a few units.",
    "def _zmr_whole_form(terms, c):",
    "    if len(terms) == 1 and _zmr_box(terms[0][1])[2] and not float(terms[0][0]).is_integer():",
    "        a, v = terms[0]",
    "        return [(math.copysign(1.0, a), v)], c / abs(a), 1.0 / abs(a)",
    "    k = _zmr_scale(terms)",
    "    if not k:",
    "        return None",
    "    return [(float(round(a * k)), v) for a, v in terms], c * k, k",
    "",
    "# lhs op rhs as terms + c op' 0 (op' '<=', '>=', '==' or 'never') and the margin g by",
    "# which its negation misses 0: 1 on an integer lattice, else the continuous margin.",
    "def _zmr_norm(lhs, op, rhs):",
    "    terms, c = _zmr_terms(lhs, rhs)",
    "    form = _zmr_whole_form(terms, c)",
    "    if form:",
    "        scaled, c, k = form",
    "        terms, c, op, g = _zmr_lattice(scaled, c, op)",
    "        if max((abs(a) for a, _ in terms), default=0.0) <= 1e9:",
    "            _zmr_whole_columns(terms, c)",
    "            return terms, c, op, g",
    "        # Scaled coefficients that large are unsafe in the solver: the same threshold on",
    "        # the row as written, with a margin of one step of the expression.",
    "        return [(a / k, v) for a, v in terms], c / k, op, 1.0 / k",
    "    lo, hi = _zmr_range(terms, c)",
    "    if not (math.isinf(lo) or math.isinf(hi)) and max(abs(lo), abs(hi), hi - lo) > 10:",
    "        # Only a wide range widens the margin: read it from the bounds the rows imply.",
    "        _zmr_propagate(_zmr_model[0])",
    "        lo, hi = _zmr_range(terms, c, _zmr_implied)",
    "    if math.isinf(lo) or math.isinf(hi):",
    "        m = 1e-4",
    "    else:",
    "        m = max(1e-4, 1e-5 * max(abs(lo), abs(hi), hi - lo))",
    "    if op == '<':",
    "        return terms, c + m, '<=', m",
    "    if op == '>':",
    "        return terms, c - m, '>=', m",
    "    return terms, c, op, m",
    "",
    "# z == v forces terms + c sense t. A big-M row only where a 0/1 column off by the integrality",
    "# tolerance moves the row by less than a quarter of the margin; else an indicator constraint.",
    "# On a row of whole numbers the M is whole too: a fractional M beside a threshold near 10^10",
    "# rounds the row's bound by more than the feasibility tolerance and cuts the point on it.",
    "def _zmr_imply(model, z, v, terms, c, sense, t, g):",
    "    lo, hi = _zmr_range(terms, c)",
    "    room = hi - t if sense == '<=' else t - lo",
    "    if room <= 0:",
    "        return",
    "    whole = all(float(x).is_integer() for x in [c, t] + [a for a, _ in terms])",
    "    if whole and math.isfinite(room):",
    "        room = math.ceil(room)",
    "    expr = gp.LinExpr([a for a, _ in terms], [x for _, x in terms]) + c",
    "    off = (1 - z) if v else z",
    "    if room * _ZMR_INT_TOL + _ZMR_FEAS_TOL <= 0.25 * g:",
    "        if sense == '<=':",
    "            model.addConstr(expr <= t + room * off)",
    "        else:",
    "            model.addConstr(expr >= t - room * off)",
    "    else:",
    "        model.addGenConstrIndicator(z, bool(v), expr <= t if sense == '<=' else expr >= t)",
    "",
    "# terms + c misses 0 by the margin on one side or the other (unless z).",
    "def _zmr_apart(model, terms, c, g, z=None, name=''):",
    "    p = _zmr_binary(model)",
    "    q = _zmr_binary(model)",
    "    model.addConstr(p + q == (1 if z is None else 1 - z), name=name)",
    "    _zmr_imply(model, p, 1, terms, c, '>=', g, g)",
    "    _zmr_imply(model, q, 1, terms, c, '<=', -g, g)",
    "",
    "def _zmr_truth(model, lhs, op, rhs):",
    "    _zmr_model[0] = model",
    "    if op == '!=':",
    "        return 1 - _zmr_truth(model, lhs, '==', rhs)",
    "    terms, c, op, g = _zmr_norm(lhs, op, rhs)",
    "    if op == 'never':",
    "        return 0",
    "    lo, hi = _zmr_range(terms, c)",
    "    if op == '<=':",
    "        if hi <= 0:",
    "            return 1",
    "        if lo > 0:",
    "            return 0",
    "        z = _zmr_binary(model)",
    "        _zmr_imply(model, z, 1, terms, c, '<=', 0.0, g)",
    "        _zmr_imply(model, z, 0, terms, c, '>=', g, g)",
    "        return z",
    "    if op == '>=':",
    "        if lo >= 0:",
    "            return 1",
    "        if hi < 0:",
    "            return 0",
    "        z = _zmr_binary(model)",
    "        _zmr_imply(model, z, 1, terms, c, '>=', 0.0, g)",
    "        _zmr_imply(model, z, 0, terms, c, '<=', -g, g)",
    "        return z",
    "    if lo > 0 or hi < 0:",
    "        return 0",
    "    if lo == 0 and hi == 0:",
    "        return 1",
    "    z = _zmr_binary(model)",
    "    _zmr_imply(model, z, 1, terms, c, '<=', 0.0, g)",
    "    _zmr_imply(model, z, 1, terms, c, '>=', 0.0, g)",
    "    _zmr_apart(model, terms, c, g, z)",
    "    return z",
    "",
    "# One constraint lhs op rhs stated on its lattice (op also '!=', '<', '>').",
    "def _zmr_row(model, lhs, op, rhs, name):",
    "    _zmr_model[0] = model",
    "    if op == '!=':",
    "        terms, c, op, g = _zmr_norm(lhs, '==', rhs)",
    "        if op == 'never':",
    "            return",
    "        lo, hi = _zmr_range(terms, c)",
    "        if lo > 0 or hi < 0:",
    "            return",
    "        _zmr_apart(model, terms, c, g, name=name)",
    "        return",
    "    terms, c, op, g = _zmr_norm(lhs, op, rhs)",
    "    expr = gp.LinExpr([a for a, _ in terms], [x for _, x in terms]) + c",
    "    if op == 'never':",
    "        model.addConstr(gp.LinExpr(0) >= 1, name=name)",
    "    elif op == '<=':",
    "        model.addConstr(expr <= 0, name=name)",
    "    elif op == '>=':",
    "        model.addConstr(expr >= 0, name=name)",
    "    else:",
    "        model.addConstr(expr == 0, name=name)",
};

// Written with the helpers only where a top-level equality reads a continuous column: the
// detection of columns that equalities pin to whole values, which _zmr_scale then counts as
// whole.
constexpr const char* kPinLines[] = {
    "# Continuous columns that the equality rows built so far pin to whole values:",
    "# a*v + sum(c*u) == k with every c/a and k/a whole (exact fractions of the",
    "# written decimals) and every u whole, run to a fixed point, as MIP presolvers",
    "# find them. Comparisons over them take the lattice's margin 1: the continuous",
    "# margin over a wide box would exceed 1 and cut the whole points next to the",
    "# threshold. Rows are read again only once they have doubled (or when asked,",
    "# before the objective); each row is looked at once all but one of its columns",
    "# are known whole.",
    "_zmr_pins = set()",
    "_zmr_pin_rows = []",
    "_zmr_pin_of = {}",
    "_zmr_pin_seen = [0, 0]",
    "",
    "def _zmr_pin_row(i):",
    "    entry = _zmr_pin_rows[i]",
    "    if entry[0] != 1:",
    "        return None",
    "    acc, rhs = entry[1], entry[2]",
    "    v = next(u for u in acc if not _zmr_box(u)[2] and u not in _zmr_pins)",
    "    a = _zmr_exact(acc[v])",
    "    if a is None or a == 0:",
    "        return None",
    "    for f in [rhs] + [c for u, c in acc.items() if u is not v]:",
    "        g = _zmr_exact(f)",
    "        if g is None or (g / a).denominator != 1:",
    "            return None",
    "    return v",
    "",
    "def _zmr_pinned(v):",
    "    model = _zmr_model[0]",
    "    model.update()",
    "    n = model.NumConstrs",
    "    if n > _zmr_pin_seen[0] and n >= _zmr_pin_seen[1]:",
    "        ready = []",
    "        for con in model.getConstrs()[_zmr_pin_seen[0]:]:",
    "            if con.Sense != '=':",
    "                continue",
    "            row = model.getRow(con)",
    "            acc = {}",
    "            for k in range(row.size()):",
    "                u = row.getVar(k)",
    "                acc[u] = acc.get(u, 0.0) + row.getCoeff(k)",
    "            acc = {u: c for u, c in acc.items() if c != 0.0}",
    "            open_cols = [u for u in acc if not _zmr_box(u)[2] and u not in _zmr_pins]",
    "            if not open_cols:",
    "                continue",
    "            i = len(_zmr_pin_rows)",
    "            _zmr_pin_rows.append([len(open_cols), acc, con.RHS])",
    "            for u in open_cols:",
    "                _zmr_pin_of.setdefault(u, []).append(i)",
    "            if len(open_cols) == 1:",
    "                ready.append(i)",
    "        _zmr_pin_seen[0], _zmr_pin_seen[1] = n, 2 * n",
    "        while ready:",
    "            u = _zmr_pin_row(ready.pop())",
    "            if u is None:",
    "                continue",
    "            _zmr_pins.add(u)",
    "            for i in _zmr_pin_of.get(u, ()):",
    "                _zmr_pin_rows[i][0] -= 1",
    "                if _zmr_pin_rows[i][0] == 1:",
    "                    ready.append(i)",
    "    return v in _zmr_pins",
    "",
};

// After _zmr_row, in scripts with plain rows that read numbers which may be fractional.
constexpr const char* kPlainRowHelperLines[] = {
    "",
    "# A row lhs op rhs ('==', '<=', '>=') whose coefficients or threshold the data may put off",
    "# the lattice of its integer columns: off it, the row is stated on the lattice (a whole",
    "# threshold by floor/ceil; an equality never holds), as Gurobi would meet the threshold",
    "# within its tolerances (x == -334.999999 at x = -335); anywhere else as written.",
    "def _zmr_plain(model, lhs, op, rhs, name):",
    "    _zmr_model[0] = model",
    "    terms, c = _zmr_terms(lhs, rhs)",
    "    form = _zmr_whole_form(terms, c) if terms else None",
    "    if form and abs(form[1] - round(form[1])) > 1e-13 * max(1.0, abs(form[1])):",
    "        _zmr_row(model, lhs, op, rhs, name)",
    "    elif op == '<=':",
    "        model.addConstr(lhs <= rhs, name=name)",
    "    elif op == '>=':",
    "        model.addConstr(lhs >= rhs, name=name)",
    "    else:",
    "        model.addConstr(lhs == rhs, name=name)",
};

bool is_truth_operator(const Value& op) {
  for (const char* o : {">=", "<=", "==", ">", "<", "!="})
    if (op == Value(o)) return true;
  return false;
}

// The comparison (or "!=") inside any parentheses, or None.
Value truth_comparison(const Value& node) {
  const Value n = unwrap_parens(node);
  if (!n.is_dict()) return Value();
  const Value type = n.get("type");
  if (type != Value("binop") && type != Value("constraint")) return Value();
  return is_truth_operator(n.get("op")) ? n : Value();
}

// Whether a comparison over decision variables stands anywhere inside the node.
bool holds_variable_comparison(GurobiCodeGenerator& gen, const Value& node) {
  if (node.is_sequence()) {
    for (const Value& child : node.items())
      if (holds_variable_comparison(gen, child)) return true;
    return false;
  }
  if (!node.is_dict()) return false;
  if (const Value type = node.get("type");
      (type == Value("binop") || type == Value("constraint")) &&
      is_truth_operator(node.get("op")) && mentions_decision_variable(gen, node))
    return true;
  for (const auto& [key, child] : node.as_dict())
    if (holds_variable_comparison(gen, child)) return true;
  return false;
}

bool is_whole_type(const Value& var_type) {
  return var_type == Value("boolean") || var_type == Value("int") || var_type == Value("int+");
}

// Whether a continuous decision variable is read outside every comparison of the node (inside
// one, it only feeds a 0/1 truth column).
bool continuous_outside_comparisons(GurobiCodeGenerator& gen, const Value& node) {
  if (node.is_sequence()) {
    for (const Value& child : node.items())
      if (continuous_outside_comparisons(gen, child)) return true;
    return false;
  }
  if (!node.is_dict()) return false;
  const Value type = node.get("type");
  if ((type == Value("binop") || type == Value("constraint")) && is_truth_operator(node.get("op")))
    return false;
  Value name;
  if (type == Value("name")) name = node.get("value");
  if (type == Value("indexed_name")) name = node.get("name");
  if (name.is_str()) {
    const Value decl = gen._find_declaration_by_name(name.as_str(), {"dvar", "dvar_indexed"});
    if (decl.is_dict() && !is_whole_type(decl.get("var_type"))) return true;
  }
  for (const auto& [key, child] : node.as_dict())
    if (continuous_outside_comparisons(gen, child)) return true;
  return false;
}

// Whether a top-level equality (inside forall blocks too, outside every condition) reads a
// continuous decision variable: only there can the script find a column that equalities pin to
// whole values.
bool equality_over_continuous(GurobiCodeGenerator& gen, const Value& constraints) {
  if (!constraints.is_sequence()) return false;
  for (const Value& node : constraints.items()) {
    if (!node.is_dict()) continue;
    const Value type = node.get("type");
    if (type == Value("forall_constraint")) {
      if (equality_over_continuous(gen, Value::list({node.get("constraint")})) ||
          equality_over_continuous(gen, node.get("constraints")))
        return true;
    } else if (type == Value("constraint") && node.get("op") == Value("==")) {
      const Value left = node.get("left"), right = node.get("right");
      if (!holds_variable_comparison(gen, left) && !holds_variable_comparison(gen, right) &&
          (continuous_outside_comparisons(gen, left) || continuous_outside_comparisons(gen, right)))
        return true;
    }
  }
  return false;
}

// The script text of one side: its truth value when the side is itself a comparison over
// decision variables, else its translation (comparisons inside it are lowered there).
std::string side_text(GurobiCodeGenerator& gen, const Value& node,
                      const GurobiCodeGenerator::Iterators& current_iterators) {
  if (auto truth = gen._truth_value_text(node, current_iterators)) return *truth;
  return gen._expression_text(node, current_iterators);
}

}  // namespace

bool GurobiCodeGenerator::_holds_variable_comparison(const Value& node) {
  return holds_variable_comparison(*this, node);
}

void GurobiCodeGenerator::_ensure_logic_helpers() {
  if (_logic_helpers_written) return;
  _logic_helpers_written = true;
  // The bound lines go first: they sit after the helpers' place, so writing them does not move
  // it.
  if (_bound_lines_at && !_bound_lines.empty()) {
    const auto at = static_cast<std::ptrdiff_t>(*_bound_lines_at);
    gurobi_code_lines.insert(gurobi_code_lines.begin() + at, _bound_lines.begin(),
                             _bound_lines.end());
    _bound_lines.clear();
  }
  // After the prologue's last definition, before the data section.
  std::size_t at = 0;
  for (std::size_t k = 0; k < gurobi_code_lines.size(); ++k) {
    if (gurobi_code_lines[k] == "def _safe_get(container, key, default=0):") {
      std::size_t end = k + 1;
      while (end < gurobi_code_lines.size() && !gurobi_code_lines[end].empty()) ++end;
      at = end < gurobi_code_lines.size() ? end + 1 : end;
      break;
    }
  }
  std::vector<std::string> lines(std::begin(kHelperLines), std::end(kHelperLines));
  _pin_helpers_written = equality_over_continuous(*this, ast.get("constraints", Value::list()));
  if (_pin_helpers_written) {
    auto scale = std::find(lines.begin(), lines.end(),
                           "# A factor k making k * (sum of terms) whole at every integer point, "
                           "or 0 when there is none");
    scale = lines.insert(scale, std::begin(kPinLines), std::end(kPinLines));
    auto test = std::find(scale, lines.end(), "        if not _zmr_box(v)[2]:");
    if (test != lines.end()) *test = "        if not _zmr_box(v)[2] and not _zmr_pinned(v):";
  }
  lines.emplace_back("");
  gurobi_code_lines.insert(gurobi_code_lines.begin() + static_cast<std::ptrdiff_t>(at),
                           lines.begin(), lines.end());
}

void GurobiCodeGenerator::_ensure_plain_row_helper() {
  if (_plain_row_helper_written) return;
  _plain_row_helper_written = true;
  _ensure_logic_helpers();
  std::size_t at = gurobi_code_lines.size();
  for (std::size_t k = 0; k < gurobi_code_lines.size(); ++k) {
    if (gurobi_code_lines[k] == "def _zmr_row(model, lhs, op, rhs, name):") {
      at = k;
      while (at < gurobi_code_lines.size() && !gurobi_code_lines[at].empty()) ++at;
      break;
    }
  }
  gurobi_code_lines.insert(gurobi_code_lines.begin() + static_cast<std::ptrdiff_t>(at),
                           std::begin(kPlainRowHelperLines), std::end(kPlainRowHelperLines));
}

std::string GurobiCodeGenerator::_reify_scoped_comparison(const Value& cmp_node,
                                                          const Iterators& current_iterators) {
  const Value cmp = unwrap_parens(cmp_node);
  const Value& op = cmp.at("op");
  if (!is_truth_operator(op)) throw ValueError("Not a comparison: " + py_repr(op));
  if (!mentions_decision_variable(*this, cmp)) {
    // Over data Python decides it when the script runs.
    const std::string left = _expression_text(cmp.at("left"), current_iterators);
    const std::string right = _expression_text(cmp.at("right"), current_iterators);
    return "(1 if ((" + left + ") " + op.as_str() + " (" + right + ")) else 0)";
  }
  const std::string left = side_text(*this, cmp.at("left"), current_iterators);
  const std::string right = side_text(*this, cmp.at("right"), current_iterators);
  _ensure_logic_helpers();
  return "_zmr_truth(model, " + left + ", " + py_repr(op) + ", " + right + ")";
}

std::optional<std::string> GurobiCodeGenerator::_truth_value_text(
    const Value& node, const Iterators& current_iterators) {
  const Value cmp = truth_comparison(node);
  if (cmp.is_none() || !mentions_decision_variable(*this, cmp)) return std::nullopt;
  return _reify_scoped_comparison(cmp, current_iterators);
}

bool GurobiCodeGenerator::_constraint_logic_form(const std::string& op, const Value& left_node,
                                                 const Value& right_node,
                                                 const std::string& constr_name_prefix,
                                                 const Iterators& current_iterators) {
  const bool over_variables =
      mentions_decision_variable(*this, left_node) || mentions_decision_variable(*this, right_node);
  if (!over_variables) return false;
  const bool with_truth_values =
      holds_variable_comparison(*this, left_node) || holds_variable_comparison(*this, right_node);
  if (op != "!=" && !with_truth_values) return false;
  if (op == "<" || op == ">") {
    // Truth columns take whole values; a continuous column outside them leaves a strict row
    // without an exact margin, as in a plain comparison.
    if (continuous_outside_comparisons(*this, left_node) ||
        continuous_outside_comparisons(*this, right_node))
      throw SemanticError("Semantic Error: Strict comparison '" + op +
                          "' over continuous variables or fractional coefficients cannot be "
                          "stated exactly; use '" +
                          (op == "<" ? "<=" : ">=") + "'");
  }
  const std::string left = side_text(*this, left_node, current_iterators);
  const std::string right = side_text(*this, right_node, current_iterators);
  _ensure_logic_helpers();
  _add_code_line("_zmr_row(model, " + left + ", " + py_repr(Value(op)) + ", " + right +
                 ", name=" + _format_name_expr(constr_name_prefix) + ")");
  return true;
}

}  // namespace zelmar::grb_emitter
