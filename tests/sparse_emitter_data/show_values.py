"""Runs a generated script and writes the repr of chosen names it bound, as JSON.

usage: show_values.py SCRIPT OUT_JSON NAME...

A name the script did not bind is reported as null. results_container is bound to a fresh dict
before the script runs, as a host does.
"""
import json
import sys


def main():
    script_path, out_path, names = sys.argv[1], sys.argv[2], sys.argv[3:]
    scope = {"__name__": "__main__", "results_container": {}}
    with open(script_path, encoding="utf-8") as f:
        source = f.read()
    exec(compile(source, script_path, "exec"), scope)
    shown = {name: (repr(scope[name]) if name in scope else None) for name in names}
    with open(out_path, "w", encoding="utf-8") as f:
        json.dump(shown, f)


main()
