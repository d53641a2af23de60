"""Runs a generated script the way a host does and writes what it left behind as JSON.

usage: run_script.py SCRIPT OUT_JSON [GLOBALS_JSON [NAME...]]

GLOBALS_JSON, when given, is a JSON object of names bound before the script runs (stand-ins for
sections of the script that a test leaves out). results_container is bound to a dict of the
harness's own unless the globals say "results_container": null, in which case the script must bind
it itself.

OUT_JSON receives {"same_container": whether results_container is still the harness's dict,
"container_keys": its sorted keys, "scipy_output": results_container.get("scipy_output")} and,
when NAMEs are given, "shown": the repr() of each NAME the script bound (null for one it did not).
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
    if isinstance(value, float) and (value != value or value in (float("inf"), float("-inf"))):
        return repr(value)  # JSON has no literal for these
    return value


def main():
    script_path, out_path = sys.argv[1], sys.argv[2]
    names = sys.argv[4:]
    scope = {"__name__": "__main__"}
    bind_container = True
    if len(sys.argv) > 3:
        with open(sys.argv[3], encoding="utf-8") as f:
            extra = json.load(f)
        if "results_container" in extra and extra["results_container"] is None:
            bind_container = False
            del extra["results_container"]
        scope.update(extra)
    container = {"preexisting": True}
    if bind_container:
        scope["results_container"] = container
    with open(script_path, encoding="utf-8") as f:
        source = f.read()
    exec(compile(source, script_path, "exec"), scope)
    result = {
        "same_container": scope.get("results_container") is container,
        "container_keys": sorted(scope["results_container"].keys()),
        "scipy_output": plain(scope["results_container"].get("scipy_output")),
    }
    if names:
        result["shown"] = {name: (repr(scope[name]) if name in scope else None) for name in names}
    text = json.dumps(result)  # all of it or nothing: a reader never sees half a file
    with open(out_path, "w", encoding="utf-8") as f:
        f.write(text)


main()
