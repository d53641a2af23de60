"""Models of ../models that schedule jobs on one machine, enumerated order by order."""
from itertools import permutations

from oracle import Result, enumeration


def weighted_completions(p, r, w):
    """The least sum of w * completion over schedules of one machine with release times r.

    Every pair of jobs is ordered, so a schedule is an order; with positive weights the best
    schedule of an order starts each job as soon as it is released and its predecessor is done.
    """
    least = None
    for order in permutations(range(len(p))):
        done = total = 0
        for j in order:
            done = max(done, r[j]) + p[j]
            total += w[j] * done
        least = total if least is None else min(least, total)
    return least


@enumeration("schedule_without_horizon")
def schedule_without_horizon():
    p = [3, 2, 4, 1, 3, 2, 5, 2]
    r = [0, 1, 2, 4, 0, 6, 3, 5]
    w = [2, 1, 3, 2, 1, 3, 2, 1]
    return Result("OPTIMAL", weighted_completions(p, r, w))
