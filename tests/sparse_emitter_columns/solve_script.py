"""Runs a generated script as a host does and writes its result mapping as JSON.

usage: solve_script.py SCRIPT OUT_JSON
"""
import json
import sys


def plain(value):
    # numpy scalars and arrays -> plain JSON values
    if hasattr(value, "tolist"):
        return value.tolist()
    if isinstance(value, dict):
        return {str(k): plain(v) for k, v in value.items()}
    if isinstance(value, (list, tuple)):
        return [plain(v) for v in value]
    return value


def main():
    script_path, out_path = sys.argv[1], sys.argv[2]
    scope = {"__name__": "__main__", "results_container": {}}
    with open(script_path, encoding="utf-8") as f:
        source = f.read()
    exec(compile(source, script_path, "exec"), scope)
    with open(out_path, "w", encoding="utf-8") as f:
        json.dump(plain(scope["results_container"].get("scipy_output")), f)


main()
