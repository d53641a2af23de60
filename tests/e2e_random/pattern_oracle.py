"""The optimum of a random model that point enumeration cannot reach (wide integer boxes, columns
with an open side, continuous columns compared in conditions), found without any big-M or margin.

Every comparison inside a condition (and every count, once the truths of its comparisons are
chosen) gets a truth value; for each choice of truth values under which every condition holds, the
comparisons become plain linear rows: the row itself where it holds, its exact complement where it
does not. Over integer columns the complement is exact on the lattice: with the row scaled to
integer coefficients, v < 0 is v <= -1. A continuous column held by an equality to an expression of
the other columns is replaced by that expression first, so its comparisons live on the same lattice.
Each resulting linear model is solved by SciPy's milp; the model's optimum is the best over the
choices, UNBOUNDED when one feasible choice has no limit, INFEASIBLE when none is feasible.

Reads the model as JSON from the file named first on the command line (rationals as "n/d" texts), writes one JSON object:
{"status": "OPTIMAL"|"INFEASIBLE"|"UNBOUNDED"|"SKIP", "objective": "n/d", "exact": bool,
 "point": [...], "reason": "..."}.
"""
import itertools
import json
import math
import sys
from fractions import Fraction

import numpy as np
from scipy.optimize import Bounds, LinearConstraint, linprog, milp

MAX_CHOICES = 2048


class Skip(Exception):
    pass


def frac(text):
    return Fraction(text)


def lin_of(obj):
    return {int(j): frac(a) for j, a in obj["coef"].items()}, frac(obj["c"])


def holds(op, v):
    return {"<=": v <= 0, ">=": v >= 0, "==": v == 0, "!=": v != 0, "<": v < 0, ">": v > 0}[op]


class Model:
    def __init__(self, data):
        self.columns = data["columns"]
        self.n = len(self.columns)
        self.integer = [c["integer"] for c in self.columns]
        self.lo = [None if c["lo"] is None else frac(c["lo"]) for c in self.columns]
        self.hi = [None if c["hi"] is None else frac(c["hi"]) for c in self.columns]
        self.rows = []
        for r in data["rows"]:
            coef, c = lin_of(r)
            self.rows.append((coef, c, r["op"]))
        self.conds = data["conds"]
        self.has_objective = data["has_objective"]
        self.maximize = data["maximize"]
        self.obj_coef, self.obj_c = lin_of(data["objective"])
        self.obj_conds = [(frac(w), t) for w, t in data["objective_conditions"]]
        # column -> (coef, const) of the expression it equals, over the other columns
        self.pinned = {}

    def substitute(self, coef, c):
        """coef . x + c with every pinned column replaced by its expression."""
        out, const = {}, c
        for j, a in coef.items():
            if j in self.pinned:
                pc, pk = self.pinned[j]
                const += a * pk
                for k, b in pc.items():
                    out[k] = out.get(k, 0) + a * b
            else:
                out[j] = out.get(j, 0) + a
        return {j: a for j, a in out.items() if a != 0}, const

    def pin_continuous(self):
        """Replaces continuous columns fixed by an equality by the expression they equal."""
        changed = True
        while changed:
            changed = False
            for coef, c, op in self.rows:
                if op != "==":
                    continue
                sc, sk = self.substitute(coef, c)
                cont = [j for j in sc if not self.integer[j]]
                if len(cont) != 1 or cont[0] in self.pinned:
                    continue
                z = cont[0]
                az = sc[z]
                expr = {j: -a / az for j, a in sc.items() if j != z}
                self.pinned[z] = (expr, -sk / az)
                # Earlier pins that use z now use its expression.
                for j, (pc, pk) in list(self.pinned.items()):
                    if j != z and z in pc:
                        self.pinned[j] = self.substitute(pc, pk)
                changed = True
        # The pinned columns' own bounds become rows over the expression.
        extra = []
        for z, (pc, pk) in self.pinned.items():
            if self.lo[z] is not None:
                extra.append((dict(pc), pk - self.lo[z], ">="))
            if self.hi[z] is not None:
                extra.append((dict(pc), pk - self.hi[z], "<="))
        self.rows = [(*self.substitute(coef, c), op) for coef, c, op in self.rows] + extra


def comparisons(tree, out):
    """Leaves and counts of a condition tree, a count after the conditions it counts."""
    for k in tree.get("kids", []):
        comparisons(k, out)
    if tree["kind"] in ("leaf", "count"):
        out.append(tree)


def partial_truth(tree, bits):
    """The truth of a condition when only some comparisons have one: True, False or None."""
    kind = tree["kind"]
    if kind in ("leaf", "count"):
        return bits.get(id(tree))
    kids = [partial_truth(k, bits) for k in tree["kids"]]
    if kind == "not":
        return None if kids[0] is None else not kids[0]
    a, b = kids
    if kind == "imp":
        a = None if a is None else not a
        kind = "or"
    if kind == "and":
        if a is False or b is False:
            return False
        return True if a and b else None
    if kind == "or":
        if a is True or b is True:
            return True
        return False if a is False and b is False else None
    if a is None or b is None:
        return None
    return (a == b) if kind == "eq" else (a != b)


def truth(tree, bits):
    kind = tree["kind"]
    if kind in ("leaf", "count"):
        return bits[id(tree)]
    kids = [truth(k, bits) for k in tree["kids"]]
    if kind == "and":
        return kids[0] and kids[1]
    if kind == "or":
        return kids[0] or kids[1]
    if kind == "not":
        return not kids[0]
    if kind == "imp":
        return (not kids[0]) or kids[1]
    if kind == "eq":
        return kids[0] == kids[1]
    if kind == "ne":
        return kids[0] != kids[1]
    raise ValueError(kind)


def alternatives(coef, c, op, want):
    """The ways coef . x + c op 0 can have the truth `want`, each a list of rows (coef, c, op)."""
    if not want:
        op = {"<=": ">", ">=": "<", "<": ">=", ">": "<=", "==": "!=", "!=": "=="}[op]
    if op == "!=":
        return [[(coef, c, "<")], [(coef, c, ">")]]
    return [[(coef, c, op)]]


def exact_row(model, coef, c, op):
    """The row over integers where every column is integer (strict made exact), else as it is."""
    if all(model.integer[j] for j in coef):
        scale = 1
        for a in list(coef.values()) + [c]:
            scale = scale * a.denominator // math.gcd(scale, a.denominator)
        coef = {j: a * scale for j, a in coef.items()}
        c = c * scale
        if op == "<":
            return coef, c + 1, "<="
        if op == ">":
            return coef, c - 1, ">="
        return coef, c, op
    if op in ("<", ">"):
        raise Skip("a strict comparison over a continuous column that no equality pins")
    return coef, c, op


class Result:
    def __init__(self):
        self.status = "INFEASIBLE"
        self.value = None
        self.exact = True
        self.point = None


def relaxation_feasible(model, rows):
    """Whether the rows have a point over the reals (within the columns' bounds)."""
    free_cols = [j for j in range(model.n) if j not in model.pinned]
    pos = {j: k for k, j in enumerate(free_cols)}
    a_ub, b_ub, a_eq, b_eq = [], [], [], []
    for coef, c, op in rows:
        if not coef:
            if not holds(op, c):
                return False
            continue
        row = np.zeros(len(free_cols))
        for j, a in coef.items():
            row[pos[j]] = float(a)
        if op == "==":
            a_eq.append(row)
            b_eq.append(float(-c))
        elif op == "<=":
            a_ub.append(row)
            b_ub.append(float(-c))
        else:
            a_ub.append(-row)
            b_ub.append(float(c))
    if not a_ub and not a_eq:
        return True
    bounds = [(None if model.lo[j] is None else float(model.lo[j]),
               None if model.hi[j] is None else float(model.hi[j])) for j in free_cols]
    keywords = dict(A_ub=np.array(a_ub) if a_ub else None, b_ub=b_ub or None,
                    A_eq=np.array(a_eq) if a_eq else None, b_eq=b_eq or None, bounds=bounds,
                    method="highs")
    # HiGHS's presolve has called feasible relaxations infeasible: a choice is pruned only where
    # the solve without it agrees.
    return any(linprog(np.zeros(len(free_cols)), **keywords, options=options).status != 2
               for options in ({}, {"presolve": False}))


def whole_point(model, free_cols, pos, xs):
    """The point xs of a solve with its integer columns rounded, as fractions; None where a column
    is continuous (no exact value) or an integer column is fractional."""
    x = {}
    for j in free_cols:
        v = xs[pos[j]]
        r = round(v)
        if not model.integer[j] or abs(v - r) > 1e-5:
            return None
        x[j] = Fraction(r)
    return x


def holds_every_row(rows, x):
    """Whether the point x (fractions) holds every row exactly."""
    return all(holds(op, c + sum(a * x[j] for j, a in coef.items())) for coef, c, op in rows)


def solve_linear(model, rows, objective, const):
    """Solves one linear model; returns ('INFEASIBLE'|'UNBOUNDED'|'OPTIMAL', value, exact, x)."""
    n = model.n
    free_cols = [j for j in range(n) if j not in model.pinned]
    pos = {j: k for k, j in enumerate(free_cols)}
    m = len(free_cols)
    A, lo, hi = [], [], []
    for coef, c, op in rows:
        row = np.zeros(m)
        for j, a in coef.items():
            row[pos[j]] = float(a)
        if not coef:
            if not holds(op, c):
                return "INFEASIBLE", None, True, None
            continue
        b = float(-c)
        A.append(row)
        lo.append(b if op in (">=", "==") else -np.inf)
        hi.append(b if op in ("<=", "==") else np.inf)
    lb = np.array([-np.inf if model.lo[j] is None else float(model.lo[j]) for j in free_cols])
    ub = np.array([np.inf if model.hi[j] is None else float(model.hi[j]) for j in free_cols])
    integrality = np.array([1 if model.integer[j] else 0 for j in free_cols])
    cons = [LinearConstraint(np.array(A), np.array(lo), np.array(hi))] if A else []
    opts = {"mip_rel_gap": 0.0, "presolve": True}
    feas = milp(np.zeros(m), constraints=cons, integrality=integrality, bounds=Bounds(lb, ub),
                options=opts)
    if feas.status == 2:
        # HiGHS's presolve has called feasible choices infeasible: one stands where the solve
        # without presolve finds no point that holds every row exactly once rounded.
        again = milp(np.zeros(m), constraints=cons, integrality=integrality,
                     bounds=Bounds(lb, ub), options={**opts, "presolve": False})
        found = whole_point(model, free_cols, pos, again.x) if again.status == 0 else None
        if found is None or not holds_every_row(rows, found):
            return "INFEASIBLE", None, True, None
        feas = again
    if feas.status != 0:
        raise Skip("milp could not decide feasibility: " + feas.message)
    sign = -1.0 if model.maximize else 1.0
    cvec = np.zeros(m)
    for j, a in objective.items():
        cvec[pos[j]] = sign * float(a)
    if model.has_objective and cvec.any():
        # A feasible rational MILP is unbounded exactly when its relaxation's recession cone holds
        # an improving direction.
        cone = []
        for coef, c, op in rows:
            if coef:
                cone.append((coef, op))
        a_ub, b_ub, a_eq, b_eq = [], [], [], []
        for coef, op in cone:
            row = np.zeros(m)
            for j, a in coef.items():
                row[pos[j]] = float(a)
            if op in ("<=", "=="):
                (a_eq if op == "==" else a_ub).append(row)
                (b_eq if op == "==" else b_ub).append(0.0)
            if op == ">=":
                a_ub.append(-row)
                b_ub.append(0.0)
        dirs = [(0.0 if np.isfinite(lb[k]) else -1.0, 0.0 if np.isfinite(ub[k]) else 1.0)
                for k in range(m)]
        ray = linprog(cvec, A_ub=np.array(a_ub) if a_ub else None, b_ub=b_ub or None,
                      A_eq=np.array(a_eq) if a_eq else None, b_eq=b_eq or None, bounds=dirs,
                      method="highs")
        if ray.status != 0:
            raise Skip("the recession cone's LP failed: " + ray.message)
        if ray.fun < -1e-9:
            return "UNBOUNDED", None, True, None
    best = milp(cvec, constraints=cons, integrality=integrality, bounds=Bounds(lb, ub),
                options=opts) if model.has_objective else feas
    answers = [best]
    if model.has_objective:
        # HiGHS's presolve has stopped short of the optimum, cut feasible points and ended in
        # solve errors: the solve without it is read too, and the better point that holds stands.
        answers.append(milp(cvec, constraints=cons, integrality=integrality,
                            bounds=Bounds(lb, ub), options={**opts, "presolve": False}))
    answers = [answer for answer in answers if answer.status == 0]
    if not answers:
        raise Skip("milp failed on a feasible bounded model: " + best.message)
    exact = True

    def taken(answer):
        """The rounded point of a solve and its objective, where it holds every row exactly and
        its objective is the solve's; else the Skip that says why not."""
        x = {}
        for j in free_cols:
            if not model.integer[j]:
                # Only pinned continuous columns have exact values; the optimum of the others
                # would be a rounded one.
                return Skip("a continuous column that no equality pins")
            v = answer.x[pos[j]]
            if abs(v - round(v)) > 1e-5:
                return Skip("milp returned a fractional integer column")
            x[j] = Fraction(round(v))
        if not holds_every_row(rows, x):
            return Skip("the rounded optimum breaks a row")
        value = const + sum(a * x[j] for j, a in objective.items())
        if model.has_objective:
            claimed = (-answer.fun if model.maximize else answer.fun) + float(const)
            if abs(claimed - float(value)) > 1e-6 * max(1.0, abs(float(value))):
                return Skip("milp's objective and its rounded point differ")
        return x, value

    points = [taken(answer) for answer in answers]
    held = [p for p in points if not isinstance(p, Skip)]
    if not held:
        raise points[0]
    x, value = held[0]
    for y, w in held[1:]:
        if (w > value) if model.maximize else (w < value):
            x, value = y, w
    if model.has_objective and exact:
        # milp may stop a step short of the optimum on rows near 10^11; over integer columns the
        # objective moves in steps of 1 / D, so ask for a point better by a whole step until none.
        scale = 1
        for a in objective.values():
            scale = scale * a.denominator // math.gcd(scale, a.denominator)
        for _ in range(6):
            cut = {j: a * scale for j, a in objective.items()}
            target = (value - const) * scale
            rows_cut = rows + [(cut, -(target + 1), ">=") if model.maximize
                               else (cut, -(target - 1), "<=")]
            status, _, _, better = solve_linear_plain(model, rows_cut)
            if status != "OPTIMAL":
                break
            for coef, c, op in rows:
                if not holds(op, c + sum(a * better[j] for j, a in coef.items())):
                    raise Skip("a better point milp found breaks a row")
            x = better
            value = const + sum(a * x[j] for j, a in objective.items())
        else:
            raise Skip("milp kept finding better points")
    return "OPTIMAL", value, exact, x


def solve_linear_plain(model, rows):
    """A point of the rows over integer columns (no objective): ('OPTIMAL', x) or INFEASIBLE."""
    saved = model.has_objective
    model.has_objective = False
    try:
        return solve_linear(model, rows, {}, Fraction(0))
    finally:
        model.has_objective = saved


def solve(data):
    model = Model(data)
    model.pin_continuous()
    trees = model.conds + [t for _, t in model.obj_conds]
    comps = []
    for t in trees:
        comparisons(t, comps)
    obj_coef, obj_c = model.substitute(model.obj_coef, model.obj_c)
    base_rows = [exact_row(model, *r) for r in model.rows]
    result = Result()
    if len(comps) > 24:
        raise Skip("too many comparisons in conditions")
    work = {"solved": 0}

    def rows_of(t, bits):
        """The alternatives of rows that give comparison t its truth in bits."""
        coef, c = lin_of(t)
        if t["kind"] == "count":
            for w, k in zip(t["weights"], t["kids"]):
                if truth(k, bits):
                    c += frac(w)
        coef, c = model.substitute(coef, c)
        return [[exact_row(model, *r) for r in alt] for alt in alternatives(coef, c, t["op"],
                                                                             bits[id(t)])]

    def complete(bits):
        const = obj_c
        for w, t in model.obj_conds:
            if truth(t, bits):
                const += w
        options = [rows_of(t, bits) for t in comps]
        for combo in itertools.product(*options):
            work["solved"] += 1
            if work["solved"] > MAX_CHOICES:
                raise Skip("too many truth patterns")
            rows = list(base_rows)
            for alt in combo:
                rows += alt
            status, value, exact, x = solve_linear(model, rows, obj_coef, const)
            if status == "INFEASIBLE":
                continue
            if status == "UNBOUNDED":
                return "UNBOUNDED"
            better = result.status == "INFEASIBLE" or (
                model.has_objective and (value > result.value if model.maximize
                                         else value < result.value))
            if better:
                result.status, result.value, result.exact, result.point = (
                    "OPTIMAL", value, exact, x)
            if not model.has_objective:
                return "DONE"
        return None

    def search(depth, bits, rows, new_rows):
        """Gives the comparisons from depth on their truths, pruning where a condition already
        fails or the rows fixed so far (checked again only when some were added) have no real
        point."""
        if any(partial_truth(t, bits) is False for t in model.conds):
            return None
        if new_rows and not relaxation_feasible(model, rows):
            return None
        if depth == len(comps):
            return complete(bits)
        t = comps[depth]
        for b in (True, False):
            bits[id(t)] = b
            alts = rows_of(t, bits)
            # A single way to hold the truth: its rows join the relaxation checked below.
            more = rows + alts[0] if len(alts) == 1 else None
            outcome = search(depth + 1, bits, more if more is not None else rows, more is not None)
            del bits[id(t)]
            if outcome is not None:
                return outcome
        return None

    if search(0, {}, list(base_rows), True) == "UNBOUNDED":
        result.status = "UNBOUNDED"
    return result, model


def main():
    with open(sys.argv[1]) as f:
        data = json.load(f)
    try:
        result, model = solve(data)
    except Skip as e:
        print(json.dumps({"status": "SKIP", "reason": str(e)}))
        return
    out = {"status": result.status, "exact": result.exact}
    if result.status == "OPTIMAL":
        value = result.value if model.has_objective else Fraction(0)
        out["objective"] = str(value)
        point = []
        for j in range(model.n):
            if j in model.pinned:
                pc, pk = model.pinned[j]
                point.append(str(pk + sum(a * result.point[k] for k, a in pc.items())))
            else:
                point.append(str(result.point[j]))
        out["point"] = point
    print(json.dumps(out))


if __name__ == "__main__":
    main()
