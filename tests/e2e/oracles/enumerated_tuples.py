"""Small integer models of ../models over texts and tuples, enumerated point by point."""
from itertools import permutations, product

from oracle import best, enumeration, frac


@enumeration("keyed_text_numerals")
def keyed_text_numerals():
    S = ["01", "1", "n", "2"]
    c = {"n": 4, "01": 5, "2": 3, "1": 1}
    d = {"1": [2, 0], "01": [1, 1], "2": [2, 0], "n": [2, -1]}

    def ok(p):
        x = dict(zip(S, p))
        return sum(p) <= 5 and all(x[s] <= d[s][0] for s in S)

    return best(product(range(3), repeat=4),
                lambda p: sum((c[s] + d[s][1]) * v for s, v in zip(S, p)), ok, maximize=True)


@enumeration("linear_forms")
def linear_forms():
    c = [2, -1, 3]

    def ok(p):
        x, y = p[:3], p[3]
        return (sum(c[i] * (x[i] - y) for i in range(3)) <= 1
                and 5 - (y - sum(x)) <= 4 + y
                and -frac(x[0] + x[1]) / 2 >= x[2] - 2
                and x[0] + x[1] + y <= 3
                and (x[0] - x[1]) * (2 - 4) <= 1
                and sum(x[i] - x[j] for i in range(3) for j in range(3) if j > i) >= -1
                and y - sum(-v for v in x) <= 6
                and sum(v + 1 for v in x) >= 2)

    return best(product(*[range(-2, 4)] * 3, range(5)),
                lambda p: 2 * p[0] + p[1] + 3 * p[2] + p[3] - (p[3] - 1) * 2, ok, maximize=True)


@enumeration("mixed_unbounded_or_infeasible")
def mixed_unbounded_or_infeasible():
    # Whatever r does, no integers x, y in 0..5 have 1.2 <= x + y <= 1.8.
    return best(product(range(6), repeat=2), lambda p: 0,
                lambda p: 1.2 <= p[0] + p[1] <= 1.8, maximize=True)


@enumeration("nested_forall_blocks")
def nested_forall_blocks():
    w = [2, 3, 1]
    R = range(3)
    pairs = [(i, j) for i in R for j in R if j > i]

    def ok(p):
        x, y = p[:3], dict(zip(pairs, p[3:]))
        return all(x[i] <= i + 2 for i in R) and all(
            x[i] + x[j] <= 5 and y[i, j] <= x[i] and y[i, j] <= x[j] - 1 for i, j in pairs)

    # y[i][j] for j <= i is fixed at 0 and left out.
    return best(product(*[range(5)] * 3, *[range(4)] * 3),
                lambda p: sum(a * b for a, b in zip(w, p[:3])) + sum(p[3:]), ok, maximize=True)


@enumeration("nested_sums_sides")
def nested_sums_sides():
    a = [1, 2, 3]
    R = range(3)

    def ok(p):
        x, y = p[:3], p[3:]
        s1 = sum(x[j] for i in R for j in R if j >= i and a[j] - a[i] <= 1) <= 7
        s2 = sum(x) + sum(y[i] for i in R if i > 0) <= sum(y) + x[1] + 4
        s3 = 0 + 2 >= sum(y)
        s4 = sum(y) >= 0 - 1
        s5 = sum(y[k] for i in R for j in R if j != i for k in R if k > i and k != j) >= -2
        return s1 and s2 and s3 and s4 and s5

    return best(product(*[range(4)] * 3, *[range(-1, 3)] * 3),
                lambda p: sum(a[i] * p[i] - (i + 1) * p[3 + i] for i in R), ok, maximize=True)


@enumeration("nested_tuple_compare")
def nested_tuple_compare():
    legs = [(("s", "t", 2), 1), (("t", "u", 3), 2), (("s", "t", 2), 3)]

    def ok(x):
        return (all(x[k] <= 1 for k, l in enumerate(legs) if l[0] == ("s", "t", 2))
                and all(x[k] + x[n] <= 1 for k, l in enumerate(legs) for n, m in enumerate(legs)
                        if l != m and l[0] == m[0])
                and sum(x[k] for k, l in enumerate(legs) if l[0][0] == "t") <= 2
                and sum(x[k] for k, l in enumerate(legs) if l[0] != ("t", "u", 3.0)) <= 5)

    return best(product(range(4), repeat=3), lambda x: sum(l[1] * v for l, v in zip(legs, x)), ok,
                maximize=True)


@enumeration("nested_tuple_product")
def nested_tuple_product():
    ls = [(("s", 2), 1), (("t", 3), 2)]
    keys = [(i, l) for i in (1, 2) for l in ls]

    def ok(p):
        z = dict(zip(keys, p))
        return all(z[1, l] + z[2, l] <= 3 for l in ls)

    return best(product(range(3), repeat=4),
                lambda p: sum((i * l[0][1] - l[1]) * v for (i, l), v in zip(keys, p)), ok,
                maximize=True)


@enumeration("noselfloop")
def noselfloop():
    # One arc out of and into each node and no self loop: a permutation without fixed points.
    d = [[0, 4, 9, 7], [3, 0, 6, 8], [5, 2, 0, 4], [6, 7, 3, 0]]
    return best(permutations(range(4)), lambda p: sum(d[i][p[i]] for i in range(4)),
                lambda p: all(p[i] != i for i in range(4)))


@enumeration("odd_names")
def odd_names():
    S = ["a\"b", "c\\d", "e f", "é", "x\ny", "'q'", "{}", "%s"]

    def ok(p):
        x = dict(zip(S, p))
        return x["a\"b"] + x["é"] <= 1 and x["a\"b"] >= 1 and x["'q'"] == 0

    return best(product([0, 1], repeat=len(S)), sum, ok, maximize=True)


@enumeration("odd_tuple_names")
def odd_tuple_names():
    ps = [("a\nb", "x\\y"), ("q\"r", "'s'")]

    def ok(p):
        x = dict(zip(ps, p[:2]))
        y = dict(zip([(i, q) for i in (1, 2) for q in ps], p[2:]))
        return x[ps[0]] <= 1 and y[2, ps[1]] <= 0

    return best(product(range(3), range(3), *[range(2)] * 4), sum, ok, maximize=True)


@enumeration("setcover")
def setcover():
    price = [3, 2, 4, frac("2.5"), 3]
    cov = [[1, 1, 0, 0, 0, 1], [0, 1, 1, 0, 0, 0], [0, 0, 1, 1, 1, 0], [1, 0, 0, 1, 0, 0],
           [0, 0, 0, 0, 1, 1]]
    return best(product([0, 1], repeat=5), lambda ch: sum(p * c for p, c in zip(price, ch)),
                lambda ch: all(sum(cov[s][e] * ch[s] for s in range(5)) >= 1 for e in range(6)))


@enumeration("strict_fractional_constant")
def strict_fractional_constant():
    # The data is decimal: 0.1 * 30 is 3, so z < 3.
    tenth = frac("0.1")

    def ok(p):
        x, y, z = p[:3], p[3], p[4]
        return (all(x[i] + frac("0.5") < i + 1 for i in range(3)) and y - frac("0.25") > 1
                and z < tenth * 30)

    return best(product(*[range(6)] * 5), lambda p: sum(p[:3]) - p[3] + p[4] - 2, ok,
                maximize=True)


@enumeration("strict_int_forall")
def strict_int_forall():
    f = [2, 1, 5]
    lim = [3, 4, 4]
    R = range(3)

    def ok(p):
        x, b = p[:3], p[3:]
        return (all(x[i] + b[i] < lim[i] for i in R)
                and all(2 * x[i] < f[i] + 2 * b[i - 1] for i in R if i >= 1)
                and all(sum(x[:i + 1]) < i + 3 for i in R)
                and all(-x[i] > -x[j] - 3 for i in R for j in R if i < j)
                and all(i + 1 - 3 < x[i] + b[i] for i in R))

    return best(product(*[range(-2, 4)] * 3, *[range(2)] * 3),
                lambda p: sum((i + 1) * p[i] + 3 * p[3 + i] for i in R), ok, maximize=True)


@enumeration("string_numerals")
def string_numerals():
    S = ["01", "1", " 2", "+4", "007"]
    c = dict(zip(S, [5, 1, 3, 2, 4]))

    def ok(p):
        x = dict(zip(S, p))
        return sum(p) <= 5 and x["1"] >= 1 and all(x[s] <= 1 for s in S if c[s] >= 4)

    return best(product(range(3), repeat=5), lambda p: sum(c[s] * v for s, v in zip(S, p)), ok,
                maximize=True)


@enumeration("tuple_array_compare")
def tuple_array_compare():
    S = ["p", "q", "r"]
    specs = {"p": (2, 5), "q": (1, 1), "r": (2.0, 5)}

    def ok(p):
        x = dict(zip(S, p))
        return (all(x[s] + x[t] <= 2 for s in S for t in S if s != t and specs[s] == specs[t])
                and all(x[s] <= 1 for s in S if specs[s] == (2, 5))
                and sum(specs[s][0] * x[s] for s in S) <= 20)

    return best(product(range(4), repeat=3), lambda p: sum(specs[s][1] * v for s, v in zip(S, p)),
                ok, maximize=True)


@enumeration("tuple_array_dat")
def tuple_array_dat():
    size, dem = [1, 2, 3], [3, 5, -1]
    return best(product(range(3), repeat=3), lambda x: sum(a * b for a, b in zip(dem, x)),
                lambda x: sum(a * b for a, b in zip(size, x)) <= 4, maximize=True)


@enumeration("tuple_array_reads")
def tuple_array_reads():
    slots = [("a", 1), ("b", 2), ("c", 3)]
    dem, cap = [3, 5, -1], [2, 2, 1]

    def ok(x):
        return (all(x[k] <= dem[k] - 4 for k in range(3) if dem[k] > 3)
                and sum(s[1] * v for s, v in zip(slots, x)) <= 6
                and all(x[k] >= 1 for k, s in enumerate(slots) if s[1] == 3)
                and all(x[k] <= 2 for k, s in enumerate(slots) if s[0] == "a")
                and all(x[k] <= 1 for k, s in enumerate(slots) if s[1] != 1 and s[0] != "c"))

    return best(product(*[range(c + 1) for c in cap]),
                lambda x: sum(dem[k] * x[k] for k in range(3) if dem[k] >= 0) + sum(x), ok,
                maximize=True)


@enumeration("tuple_filter")
def tuple_filter():
    slots = [("a", 1), ("b", 2), ("c", 3)]
    R = range(3)

    def ok(x):
        return (all(sum(x[t] for t in R if slots[t] != slots[s]) <= 2 for s in R)
                and all(x[s] + x[t] <= 3 for s in R for t in R
                        if slots[s] != slots[t] and slots[s][1] < slots[t][1]))

    return best(product(range(3), repeat=3), lambda x: sum(s[1] * v for s, v in zip(slots, x)),
                ok, maximize=True)


@enumeration("tuple_filter_or")
def tuple_filter_or():
    es = [("a", "b", 3), ("b", "c", 2), ("a", "c", 4), ("c", "a", 1)]
    N = ["a", "b", "c"]
    R = range(4)

    def ok(f):
        pairs = all(
            sum(f[k] for k, e in enumerate(es) if (e[0] == n and e[1] == m) or (e[0] == m and e[1] == n))
            <= 1 + (0 if n == "a" else 1)
            for n in N for m in N if n != m and not (n == "c" and m == "a"))
        bal = all(sum(f[k] for k in R if es[k][0] == n) - sum(f[k] for k in R if es[k][1] == n) <= 1
                  for n in N)
        dom = all(f[k] + f[g] <= 2 for k in R for g in R
                  if es[k][2] > es[g][2] and es[k][0] == es[g][0])
        return pairs and bal and dom

    return best(product(range(3), repeat=4), lambda f: sum(e[2] * v for e, v in zip(es, f)), ok,
                maximize=True)


@enumeration("tuple_literal_filter")
def tuple_literal_filter():
    slots = [("a", 1), ("b", 2), ("c", 3)]

    def ok(x):
        return (all(x[k] <= 1 for k, t in enumerate(slots) if t == ("c", 3))
                and sum(x[k] for k, t in enumerate(slots) if t != ("a", 1)) <= 3)

    return best(product(range(3), repeat=3), lambda x: sum(s[1] * v for s, v in zip(slots, x)),
                ok, maximize=True)


# The models over a comprehension of tuples that selects nothing (tuple_set_empty_*): each point
# of x (and of y over Big, which has none) is read with Python's own empty loops and sums.
ITEMS = [(1, 1), (2, 1)]
BIG = [t for t in ITEMS if t[1] >= 2]


@enumeration("tuple_set_empty_forall")
def tuple_set_empty_forall():
    return best(range(6), lambda x: x, lambda x: all(x <= o[1] for o in BIG), maximize=True)


@enumeration("tuple_set_empty_objective")
def tuple_set_empty_objective():
    return best(range(6), lambda x: x - sum((o[1] + 10) * x for o in BIG), lambda x: x <= 4,
                maximize=True)


@enumeration("tuple_set_empty_dexpr")
def tuple_set_empty_dexpr():
    def load(x):
        return sum(o[1] * x for o in BIG)

    return best(range(6), lambda x: x - load(x), lambda x: load(x) <= 1 and x <= 3,
                maximize=True)


@enumeration("tuple_set_empty_index")
def tuple_set_empty_index():
    # A point is x and one value of y per element of Big.
    points = [(x, ys) for x in range(6) for ys in product(range(4), repeat=len(BIG))]

    def ok(p):
        x, ys = p
        return x + sum(ys) <= 4 and all(v >= 1 for v in ys)

    return best(points, lambda p: p[0] + sum(3 * v for v in p[1]), ok, maximize=True)
