"""Small integer models of ../models, enumerated point by point in plain Python (exact fractions
where the data has decimals)."""
from itertools import permutations, product

from oracle import best, enumeration, frac


@enumeration("knapsack")
def knapsack():
    v = [10, 13, 7, 8, 12, 4]
    w = [5, 7, 3, 4, 6, 2]
    return best(product([0, 1], repeat=6), lambda t: sum(a * b for a, b in zip(v, t)),
                lambda t: sum(a * b for a, b in zip(w, t)) <= 15, maximize=True)


@enumeration("assignment")
def assignment():
    # A 0/1 matrix with one 1 in each row and column is a permutation.
    t = [[9, 2, 7], [6, 4, 3], [5, 8, 1]]
    return best(permutations(range(3)), lambda p: sum(t[i][p[i]] for i in range(3)))


@enumeration("binpacking")
def binpacking():
    # Each item goes to one bin; a bin is used when it holds anything (used[b] = 0 forces it
    # empty), and what it holds must fit in 10.
    size = [6, 5, 4, 3, 2]

    def fits(put):
        return all(sum(s for s, b in zip(size, put) if b == k) <= 10 for k in range(3))

    return best(product(range(3), repeat=5), lambda put: len(set(put)), fits)


@enumeration("bool_strict")
def bool_strict():
    # cnt < 3, k < cnt and b1 + 1 > b2 + 1 over integers; k <= cnt - 1 <= 1.
    def ok(p):
        b1, b2, b3, k = p
        cnt = b1 + b2 + b3
        return cnt < 3 and k < cnt and b1 + 1 > b2 + 1

    return best(product([0, 1], [0, 1], [0, 1], range(0, 4)),
                lambda p: 3 * p[0] + 2 * p[1] + p[2] + p[3], ok, maximize=True)


@enumeration("both_sides")
def both_sides():
    # z is free and only bounded below by |x - 3|; maximising -z puts it there.
    def ok(p):
        x, y = p
        return 3 + x <= 2 * y - 1 and x + y + 4 <= 20 - y and x < y and y > 2 and 10 - x > 3

    return best(product(range(11), repeat=2), lambda p: 2 * p[0] + p[1] - abs(p[0] - 3), ok,
                maximize=True)


@enumeration("bracketed_rows")
def bracketed_rows():
    def ok(p):
        x1, x2, x3, y = p
        return (x1 <= 1 and x2 <= 2 and x3 <= 3 and x1 + x2 <= 2 and 1 <= y + x3 <= 4
                and x2 - x1 >= 0 and x3 - x2 >= 0)

    return best(product(range(4), range(4), range(4), range(6)),
                lambda p: p[0] + 2 * p[1] + 3 * p[2] + p[3], ok, maximize=True)


@enumeration("cancel_repeat")
def cancel_repeat():
    need = [4, 3, 5]

    def load(p):
        x, y = p[:3], p[3]
        return [x[0] + y, x[1], x[2]]

    def ok(p):
        x, y = p[:3], p[3]
        ld = load(p)
        return (all(ld[i] >= need[i] - 1 for i in range(3))
                and all(ld[i] - ld[j] <= 2 for i in range(3) for j in range(i + 1, 3))
                and sum(x) == 8 and y == 2 and 4 * x[2] >= 16)

    def obj(p):
        ld = load(p)
        return sum(ld) + 2 * ld[1] - p[3] - p[0]

    return best(product(range(6), range(6), range(6), range(7)), obj, ok)


@enumeration("chains_forall")
def chains_forall():
    c = [2, 4, 3]

    def ok(p):
        x, y = p[:3], p[3]
        return (all(1 <= x[i] + y <= i + 2 for i in range(3))
                and all(i <= sum(x[:i + 1]) - y < i + 3 for i in range(3))
                and 6 >= sum(x) >= 0 + 2
                and all(0 <= x[i] - x[i - 1] + y <= 2 for i in (1, 2)))

    return best(product(range(4), range(4), range(4), range(3)),
                lambda p: sum(a * b for a, b in zip(c, p[:3])) - 5 * p[3], ok, maximize=True)


@enumeration("clipped_bounds")
def clipped_bounds():
    # x float+ in -3..5 is [0, 5] (x = 0 at the minimum), y int+ in -4..2 is 0..2, z int in
    # 0.5..3.7 is 1..3, w int in -2.5..-0.5 is -2..-1.
    return best(product(range(0, 3), range(1, 4), range(-2, 0)),
                lambda p: 0 + p[0] + p[1] - p[2])


@enumeration("cumulative")
def cumulative():
    value = [5, 4, 3, 6]
    demand = [2, 7, 1, 9]
    count = sum(1 for d in demand if d > 5)

    def ok(p):
        x, big = p[:4], p[4]
        return (all(sum(x[:k]) <= k + 1 for k in range(1, 5)) and x[0] + x[1] < 4 and x[3] > x[2]
                and big >= count)

    return best(product(range(4), range(4), range(4), range(4), range(0, 10)),
                lambda p: sum(a * b for a, b in zip(value, p[:4])) - p[4], ok, maximize=True)


@enumeration("data_arith")
def data_arith():
    n = 4
    w = [2 * i if i % 2 == 0 else i for i in range(1, n + 1)]  # 1, 4, 3, 8
    lim = min(w[0], w[1], w[2]) + frac(max(w[2], w[3])) / 2  # 1 + 4 = 5
    r = 4 + 3 - (-1) - 6  # sqrt(16) + 7 div 2 - ((-7) mod 3) - 6, toward zero: 2
    q = -3  # -7 div 2 toward zero

    def ok(x):
        return sum(x) <= lim and x[0] + x[1] <= r

    return best(product(range(4), repeat=4),
                lambda x: sum((3 if i < 2 else 1) * w[i] * x[i] for i in range(4)) + q, ok,
                maximize=True)


@enumeration("dependent_ranges")
def dependent_ranges():
    p = [2, 3, 1, 4]

    def ok(x):
        tail = all(sum(x[i:]) <= 4 - i for i in range(4))
        near = all(x[i] + x[j] <= 3 for i in range(3) for j in range(i + 1, 4) if j - i != 2)
        nest = x[2] + x[0] + x[3] + x[1] <= 5  # the pairs (3, 1) and (4, 2)
        return tail and near and nest

    return best(product(range(3), repeat=4), lambda x: sum(a * b for a, b in zip(p, x)), ok,
                maximize=True)


@enumeration("dexpr_capture")
def dexpr_capture():
    c = [3, 1, 2]

    def parts(x):
        s = [sum(x[:i + 1]) for i in range(3)]
        t = [sum(c[i] * x[i] for i in range(j, 3)) + s[j] for j in range(3)]
        return s, t

    def ok(x):
        s, t = parts(x)
        return (all(s[j] <= j + 2 for j in range(3))
                and all(t[2 - i] - s[i] <= 8 for i in range(3))
                and all(sum(s[j:]) <= 7 for j in range(3)))

    def obj(x):
        s, t = parts(x)
        return sum(s) + sum(t) - x[2]

    return best(product(range(4), repeat=3), obj, ok, maximize=True)


@enumeration("dexpr_nested")
def dexpr_nested():
    w = [[1, 2, 3], [3, 1, 2]]

    def parts(p):
        x = [p[:3], p[3:]]
        load = [sum(w[r][c] * x[r][c] for c in range(3)) for r in range(2)]
        return x, load, load[0] + load[1] - 4

    def ok(p):
        x, load, both = parts(p)
        return (all(v <= 7 for v in load) and all(x[0][c] + 1 + x[1][c] + 1 <= 4 for c in range(3))
                and 2 * (x[1][2] + 1) >= 4 and -both <= 0)

    def obj(p):
        x, _, both = parts(p)
        return 3 * frac(both) / 2 - (x[0][0] + 1) + 7

    return best(product(range(4), repeat=6), obj, ok, maximize=True)


@enumeration("dexpr_prefix")
def dexpr_prefix():
    c = [3, -1, 2, 5]

    def ok(x):
        return (all(sum(x[:i + 1]) <= i + 2 for i in range(4))
                and all(sum(x[i:]) <= 3 - i for i in range(1, 4)))

    def obj(x):
        w22 = 2 * x[1] - c[1]
        w31 = 1 * x[2] - c[2]
        return sum(a * b for a, b in zip(c, x)) + w22 - w31

    return best(product(range(4), repeat=4), obj, ok, maximize=True)


@enumeration("facility")
def facility():
    # For a set of open sites each customer is served by the cheapest open one.
    fixed = [10, 14, 9]
    serve = [[2, 9, 6, 7], [5, 1, 3, 4], [8, 6, 1, 9]]

    def cost(o):
        return sum(f for f, on in zip(fixed, o) if on) + sum(
            min(serve[s][c] for s in range(3) if o[s]) for c in range(4))

    return best(product([0, 1], repeat=3), cost, any)


@enumeration("float_sum_eq")
def float_sum_eq():
    # 0.1 x + 0.2 y = 2 (0.1 + 0.2) is x + 2 y = 6 in exact decimals; r = 0.1 + 0.2.
    a, b = frac("0.1"), frac("0.2")
    return best(product(range(3), range(6)), lambda p: p[0] + p[1] + a + b,
                lambda p: a * p[0] + b * p[1] == 2 * (a + b), maximize=True)


@enumeration("forall_filters")
def forall_filters():
    c = [3, 1, 2]
    R = range(3)

    def ok(p):
        x = [p[0:3], p[3:6], p[6:9]]
        lim = all(x[i][j] + x[j][i] <= 1 for i in R for j in R
                  if i != j and (c[i] > 2 or not c[j] == 2))
        diag = all(x[i][i] <= c[i] - 1 for i in R)
        row = all(sum(x[i][j] for j in R if j >= i or c[j] > c[i]) <= 2 for i in R)
        return lim and diag and row

    return best(product(range(3), repeat=9),
                lambda p: sum((i + 1 + 2 * (j + 1)) * p[3 * i + j] for i in R for j in R), ok,
                maximize=True)


@enumeration("independent")
def independent():
    w = [3, 8, 2, 6, 5]
    return best(product([0, 1], repeat=5), lambda p: sum(a * b for a, b in zip(w, p)),
                lambda p: all(p[i] + p[j] <= 1 for i in range(5) for j in range(i + 1, 5)
                              if j - i <= 2), maximize=True)


@enumeration("infeasible_int")
def infeasible_int():
    return best(product(range(11), repeat=2), sum, lambda p: 2 * p[0] + 2 * p[1] == 5)


@enumeration("int_box_without_whole_value")
def int_box_without_whole_value():
    # x whole with 0.2 <= x <= 0.8: no such x, whatever y is.
    return best(product(range(-2, 3), range(0, 4)), sum,
                lambda p: frac("0.2") <= p[0] <= frac("0.8") and p[0] + p[1] >= 1)


@enumeration("int_fractional_upper_bound")
def int_fractional_upper_bound():
    return best(range(0, 1001), lambda x: frac("0.25") * x,
                lambda x: x <= frac("185.100471") and (x >= 3 or x == 2))


@enumeration("int_set_gaps")
def int_set_gaps():
    S = [2, 5, 9]
    v = {2: 4, 5: 3, 9: 5}
    R = [-2, -1, 0, 1]
    off = {-2: 1, -1: 2, 0: 3, 1: 4}

    def ok(p):
        x, y = dict(zip(S, p[:3])), dict(zip(R, p[3:]))
        return (all(x[s] + x[t] <= s + 1 for s in S for t in S if t > s)
                and y[-2] + y[-1] >= -1 and sum(off[r] * y[r] for r in R) <= 5)

    def obj(p):
        return sum(v[s] * xs for s, xs in zip(S, p[:3])) + sum(r * yr for r, yr in zip(R, p[3:]))

    return best(product(*[range(5)] * 3, *[range(-1, 3)] * 4), obj, ok, maximize=True)


@enumeration("integer_lp")
def integer_lp():
    return best(product(range(10), repeat=2), lambda p: 5 * p[0] + 4 * p[1],
                lambda p: 6 * p[0] + 4 * p[1] <= 24 and p[0] + 2 * p[1] <= 6 and p[1] - p[0] <= 1,
                maximize=True)


@enumeration("script_own_names")
def script_own_names():
    # (cmp_aux_0, implication_flag_c4, _zmr_box, model, cmp_b1_c1)
    def ok(p):
        a, f, r, m, q = p
        return (a + m <= 7 and f + r <= 4 and (m < 3 or r <= 1) and (a < 4 or f <= 2)
                and (q == 1 or m <= 1))

    return best(product(range(5), range(4), range(3), range(6), range(2)),
                lambda p: 10 * (p[0] >= 3) + sum(p), ok, maximize=True)


@enumeration("loops_that_ask_nothing")
def loops_that_ask_nothing():
    # Only x[t] >= 1, x[4] >= 3 (where t > 3 holds) and y >= 3 ask anything.
    def ok(p):
        *x, y = p
        return all(v >= 1 for v in x) and x[3] >= 3 and y >= 3

    return best(product(range(6), repeat=5), sum, ok)


@enumeration("helper_names_as_model_names")
def helper_names_as_model_names():
    # (row_room, unproven_note, _ZmrState, print_point) over their boxes (vstack = 2).
    def ok(p):
        room, note, state, point = p
        return (note < 2 or room <= 4) and state + point <= 2

    return best(product(range(6), range(4), range(2), range(3)),
                lambda p: p[0] + p[1] + p[3] + 3 * p[2], ok, maximize=True)
