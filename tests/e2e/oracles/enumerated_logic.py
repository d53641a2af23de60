"""Independent oracle for the logic models of tests/e2e (logic_*.mod): every integer point of each
model is enumerated, the conditions evaluated with Python's own and/or/not. The models are restated
by hand. Run as a program it prints the optimum and every optimal point (a model gets an
expect-solution line only when it has exactly one); check.py runs each as the model's oracle.
"""
from itertools import product

from oracle import Result, by_hand, enumerations, imp
from oracle import optimal_points as best


def disjunctive_schedule():
    d1, d2 = 3, 4
    pts = [(s1, s2, e) for s1, s2, e in product(range(11), range(11), range(21))
           if (s1 + d1 <= s2 or s2 + d2 <= s1) and e >= s1 + d1 and e >= s2 + d2
           and imp(s2 >= 2, s1 + d1 <= s2)]
    return best(pts, lambda p: p[2], False)


def not_and():
    pts = [(x, y, b) for x, y, b in product(range(6), range(6), range(2))
           if not (x >= 3 and y >= 3) and ((not b) or (x + y <= 7 and y >= 2))]
    return best(pts, lambda p: 2 * p[0] + p[1] + 2 * p[2], True)


def xor():
    pts = [(x, y, p, q) for x, y, p, q in product(range(5), range(5), range(2), range(2))
           if (x <= 2) != (y <= 2) and p != q and x + y <= 5 and ((not q) or y <= 2)]
    return best(pts, lambda t: t[0] + 3 * t[1] + t[2] + 2 * t[3], True)


def equivalence():
    pts = [(x, y, z) for x, y, z in product(range(5), range(5), range(4))
           if (x >= 2) == (y >= 3) and (z == 0) == (x + y >= 5) and x - y <= 0]
    return best(pts, lambda p: -4 * p[0] + p[1] + 3 * p[2] - 3, False)


def links():
    cap = [4, 3, 4]
    pts = []
    for load in product(range(5), repeat=3):
        for opn in product(range(2), repeat=3):
            for full in range(2):
                if not all(opn[i] == (load[i] >= 3) for i in range(3)):
                    continue
                if not all(load[i] <= cap[i] for i in range(3)) or sum(load) > 8:
                    continue
                if not ((full == (opn[0] and opn[2])) and load[1] >= 1):
                    continue
                pts.append((load, opn, full))
    return best(pts, lambda p: sum(3 * p[0][i] - 2 * p[1][i] for i in range(3)) + 3 * p[2], True)


def implications_forall():
    need = [2, 0, 3, 1]
    pts = []
    for x in product(range(4), repeat=4):
        for skip in product(range(2), repeat=4):
            if not all(x[i] >= need[i] or skip[i] for i in range(4) if need[i] > 0):
                continue
            if not all(imp(x[i] == 3, x[j] <= 2) for i in range(4) for j in range(4) if i < j):
                continue
            if not all(not (skip[i] and skip[i + 1]) for i in range(3)):
                continue
            if x[1] + x[3] < 2:
                continue
            pts.append((x, skip))
    return best(pts, lambda p: sum(p[0]) + 5 * sum(p[1]), False)


def depth3():
    pts = [(a, b, x, y) for a, b, x, y in product(range(2), range(2), range(4), range(4))
           if ((a and x < 3) or not (y >= 2)) != (b == (x == y))
           and not ((not (a or x != 1)) and (y < 2 or b))
           and ((not (x > y)) or a != b)]
    return best(pts, lambda p: 2 * p[2] + p[3] + p[0] + 2 * p[1], True)


def infeasible():
    pts = [x for x in range(5) if (x == 1 or x == 3) and (not (x <= 1)) and (not (x >= 3))]
    return best(pts, lambda p: p, False)


def data():
    early = [3, 2, 4]
    late = [1, 2, 0]
    pts = []
    for start in product(range(7), repeat=3):
        for rush in product(range(2), repeat=3):
            if not all(start[t] >= early[t] or rush[t] for t in range(3)):
                continue
            if not all(imp(rush[t], start[t] <= late[t]) for t in range(3)):
                continue
            if not all(start[s] != start[t] for s in range(3) for t in range(3) if s != t):
                continue
            pts.append((start, rush))
    return best(pts, lambda p: sum(p[0]) + 2 * sum(p[1]), False)


def index_expressions():
    pts = []
    for x in product(range(3), repeat=4):
        up = tuple(int(x[i + 1] > x[i]) for i in range(3))
        if all(imp(up[i], x[i + 2] >= x[i + 1]) for i in range(2)) and x[3] <= 1:
            pts.append((x, up))
    return best(pts, lambda p: 3 * sum(p[1]) - sum(p[0]), True)


def data_sums():
    w = [2, 0, 5]
    sw, si = sum(w), sum([1, 2, 3])
    pts = [(x, y, b) for x, y, b in product(range(7), range(7), range(2))
           if (x <= 4 and int(sw == 7) >= 1) and (y <= 2 or sw >= 8)
           and b == int(x + int(si <= 5) >= 4)]
    return best(pts, lambda p: p[0] + p[1] + 2 * p[2] + 4 * int(sw == 7) - 3 * int(si > 5), True)


def data_sum_false():
    total = sum(-3 for _ in range(2))
    pts = [x for x in range(6) if x >= 0 and int(total == -5) >= 1]
    return best(pts, lambda p: p, True)


ORACLES = {
    "logic_disjunctive_schedule": disjunctive_schedule,
    "logic_not_and": not_and,
    "logic_xor": xor,
    "logic_equivalence": equivalence,
    "logic_links": links,
    "logic_implications_forall": implications_forall,
    "logic_depth3": depth3,
    "logic_infeasible": infeasible,
    "logic_data": data,
    "logic_index_expressions": index_expressions,
    "logic_data_sums": data_sums,
    "logic_data_sum_false": data_sum_false,
}


enumerations(ORACLES)


@by_hand("logic_continuous")
def logic_continuous():
    # x in [3, 10] outside (2, 5) means x >= 5; then x >= 4 forces y = 0, so min x - y = 5 at
    # x = 5, y = 0.
    return Result("OPTIMAL", 5 - 0)


if __name__ == "__main__":
    for f in ORACLES.values():
        opt, points = f()
        print(f.__name__, opt, len(points), points[:4])
