"""The independent oracles of the end-to-end models: each model of ../models is restated here by
hand, either as an enumeration of every integer point (plain Python, exact arithmetic) or as a PuLP
model solved by its CBC, and the optimum it finds must agree with the model's `// expect:` line.

A restatement is a function registered under the model's file stem:

    @enumeration("knapsack")
    def knapsack():
        return best(points, objective, feasible, maximize=True)

    @restatement("diet")
    def diet(m):            # m: a Model (a PuLP problem with short helpers)
        x = m.var("x", lo=0)
        m.minimize(2 * x)
        m += x >= 1

    @by_hand("data_only_ne")
    def data_only_ne():     # the reasoning, written as code
        return Result("INFEASIBLE") if 3 == 3 else Result("OPTIMAL", 3)

A restatement reads the model's text and data by eye, never the zelmar script; strict
comparisons and other rewrites are worked out by hand in it.
"""
from fractions import Fraction

REGISTRY = {}  # stem -> (kind, function)


class Result:
    """What an oracle found: a status in zelmar's words and, when OPTIMAL, the objective."""

    def __init__(self, status, objective=None):
        self.status = status
        self.objective = objective

    def as_dict(self):
        obj = None if self.objective is None else float(self.objective)
        return {"status": self.status, "objective": obj}


def _register(kind, stem):
    def wrap(fn):
        if stem in REGISTRY:
            raise ValueError(f"two oracles for {stem}")
        REGISTRY[stem] = (kind, fn)
        return fn
    return wrap


def enumeration(stem):
    """Registers an oracle that enumerates every point and returns a Result (see best())."""
    return _register("enumeration", stem)


def by_hand(stem):
    """Registers an oracle that works the answer out directly (a model without decision
    variables, or one whose optimum follows from its bounds); it returns a Result."""
    return _register("by hand", stem)


def restatement(stem):
    """Registers an oracle that states the model in PuLP on the Model it is given."""
    return _register("restatement", stem)


def best(points, objective, feasible=lambda p: True, maximize=False):
    """The optimum of objective over the feasible points (INFEASIBLE when there is none)."""
    value = None
    for p in points:
        if not feasible(p):
            continue
        v = objective(p)
        if value is None or (v > value if maximize else v < value):
            value = v
    return Result("INFEASIBLE") if value is None else Result("OPTIMAL", value)


def imp(a, b):
    """a => b."""
    return (not a) or b


def optimal_points(points, objective, maximize):
    """(optimum, optimal points) over the feasible points, or ('INFEASIBLE', [])."""
    vals = [(objective(p), p) for p in points]
    if not vals:
        return "INFEASIBLE", []
    opt = max(v for v, _ in vals) if maximize else min(v for v, _ in vals)
    return opt, [p for v, p in vals if v == opt]


def enumerations(table):
    """Registers each function of table (stem -> function returning optimal_points' pair) as the
    enumeration oracle of that model."""
    def register(stem, fn):
        @enumeration(stem)
        def run():
            opt, _ = fn()
            return Result("INFEASIBLE") if opt == "INFEASIBLE" else Result("OPTIMAL", opt)
    for stem, fn in table.items():
        register(stem, fn)


def trunc_div(a, b):
    """Integer quotient toward zero, as OPL's div."""
    q = abs(a) // abs(b)
    return q if (a < 0) == (b < 0) else -q


def trunc_mod(a, b):
    """Remainder with the sign of the dividend, as OPL's mod and %."""
    return a - b * trunc_div(a, b)


def frac(text):
    """An exact decimal: frac("0.1") is 1/10."""
    return Fraction(text)


class Model:
    """A PuLP problem with the few helpers the restatements need."""

    def __init__(self, name):
        import pulp
        self.pulp = pulp
        self.prob = pulp.LpProblem(name, pulp.LpMinimize)
        self.count = 0
        self.has_objective = False

    def var(self, name=None, lo=None, hi=None, integer=False):
        self.count += 1
        cat = self.pulp.LpInteger if integer else self.pulp.LpContinuous
        return self.pulp.LpVariable(name or f"v{self.count}", lowBound=lo, upBound=hi, cat=cat)

    def int(self, name=None, lo=None, hi=None):
        return self.var(name, lo, hi, integer=True)

    def bool(self, name=None):
        return self.var(name, 0, 1, integer=True)

    def vars(self, keys, prefix, **kw):
        """One variable per key, in a dict."""
        return {k: self.var(f"{prefix}_{i}", **kw) for i, k in enumerate(keys)}

    def minimize(self, expr):
        self.prob.sense = self.pulp.LpMinimize
        self.prob.setObjective(self.pulp.lpSum([expr]))
        self.has_objective = True

    def maximize(self, expr):
        self.prob.sense = self.pulp.LpMaximize
        self.prob.setObjective(self.pulp.lpSum([expr]))
        self.has_objective = True

    def __iadd__(self, constraint):
        if constraint is True:
            return self
        if constraint is False:
            raise ValueError("a restatement holds a constraint that is false by itself; "
                             "return Result('INFEASIBLE') instead")
        self.prob += constraint
        return self

    def solve(self):
        pulp = self.pulp
        if not self.prob.variables():
            # PuLP refuses a problem without variables; give it one fixed at zero.
            self.prob += self.var("unused", 0, 0) == 0
        self.prob.solve(pulp.PULP_CBC_CMD(msg=False))
        status = pulp.LpStatus[self.prob.status]
        if status == "Optimal":
            obj = pulp.value(self.prob.objective) if self.has_objective else 0
            return Result("OPTIMAL", 0 if obj is None else obj)
        if status in ("Infeasible", "Unbounded"):
            return Result(status.upper())
        return Result(f"PuLP status {status}")
