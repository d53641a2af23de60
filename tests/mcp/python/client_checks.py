"""What the Python SDK client tests share: the list of failed checks, the text of a tool result
and the closing report."""

import sys

failures = []


def check(what, ok, detail=""):
    if not ok:
        failures.append(f"{what}: {detail}")


def text_of(result):
    return result.content[0].text if result.content else ""


def report_and_exit():
    for f in failures:
        print("FAILED", f)
    print(f"{'ok' if not failures else 'failures'}: {len(failures)} failed")
    sys.exit(1 if failures else 0)
