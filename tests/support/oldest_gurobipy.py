"""Whether the folder of the oldest gurobipy that requirements.txt allows can run the tests of the
Gurobi scripts: run with that folder first on PYTHONPATH, it prints the gurobipy version and exits
with 0, or prints why not and exits with 77 (a skip, for CTest and the tests that call it).

    python3 oldest_gurobipy.py FOLDER REQUIREMENTS_TXT

FOLDER is "" where scripts/setup made none."""
import os
import re
import sys

SKIP = 77


def lowest_allowed(requirements):
    """The release of the lower bound of requirements.txt's gurobipy line, as a tuple of ints
    (13 as (13,)); None without one."""
    with open(requirements, encoding="utf-8") as f:
        for line in f:
            found = re.match(r"\s*gurobipy\s*>=\s*([0-9][0-9.]*)", line)
            if found:
                return tuple(int(part) for part in found.group(1).rstrip(".").split("."))
    return None


def padded(release, length):
    return release + (0,) * (length - len(release))


def problem(folder, requirements):
    """Why the folder cannot serve, or None where it can."""
    if not folder:
        return ("no folder of the oldest gurobipy: scripts/setup makes one beside the project's "
                ".venv where the package index can be reached")
    lowest = lowest_allowed(requirements)
    if lowest is None:
        return requirements + " has no lower bound of gurobipy"
    try:
        import gurobipy
    except ImportError as e:
        return "gurobipy does not import from " + folder + ": " + str(e)
    where = os.path.realpath(gurobipy.__file__)
    if not where.startswith(os.path.realpath(folder) + os.sep):
        return "gurobipy is imported from " + where + ", not from " + folder
    release = gurobipy.gurobi.version()
    if padded(release, 3) != padded(lowest, 3):
        return ("the folder holds gurobipy %s, not %s, the oldest that requirements.txt allows: "
                "run scripts/setup again" % (".".join(map(str, release)),
                                             ".".join(map(str, padded(lowest, 3)))))
    try:
        env = gurobipy.Env(empty=True)
        env.setParam("OutputFlag", 0)
        env.start()
        env.dispose()
    except gurobipy.GurobiError as e:
        return ("gurobipy %s cannot start a Gurobi environment (its bundled licence may have "
                "expired: point GRB_LICENSE_FILE at a licence of that version): %s"
                % (".".join(map(str, release)), e))
    return None


def main():
    folder, requirements = sys.argv[1:3]
    why = problem(folder, requirements)
    if why is not None:
        print("the tests under the oldest gurobipy are skipped: " + why)
        return SKIP
    import gurobipy
    print(".".join(map(str, gurobipy.gurobi.version())))
    return 0


if __name__ == "__main__":
    sys.exit(main())
