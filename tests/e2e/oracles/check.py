"""Runs the oracle of one end-to-end model and prints what it found as one JSON line:

    python3 check.py STEM      {"kind": "enumeration", "status": "OPTIMAL", "objective": 31.0}
    python3 check.py --list    {"knapsack": "enumeration", ...}

Exit status 3: no oracle is registered for STEM; 4: its restatement needs PuLP, which is missing
(the reason is on standard error).
"""
import importlib
import json
import pathlib
import sys

HERE = pathlib.Path(__file__).resolve().parent
sys.path.insert(0, str(HERE))

import oracle  # noqa: E402

# Every restatement module in this folder registers its oracles when imported.
for path in sorted(HERE.glob("restated_*.py")) + sorted(HERE.glob("enumerated_*.py")) + sorted(HERE.glob("by_hand*.py")):
    importlib.import_module(path.stem)


def main(argv):
    if argv[1:] == ["--list"]:
        print(json.dumps({stem: kind for stem, (kind, _) in sorted(oracle.REGISTRY.items())}))
        return 0
    stem = argv[1]
    if stem not in oracle.REGISTRY:
        print(f"no oracle is registered for {stem}", file=sys.stderr)
        return 3
    kind, fn = oracle.REGISTRY[stem]
    if kind in ("enumeration", "by hand"):
        result = fn()
    else:
        try:
            import pulp  # noqa: F401
        except ImportError as e:
            print(f"PuLP is not importable by {sys.executable}: {e}", file=sys.stderr)
            return 4
        m = oracle.Model(stem)
        result = fn(m)
        if result is None:
            result = m.solve()
    print(json.dumps({"kind": kind, **result.as_dict()}))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
