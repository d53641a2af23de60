"""Drives the real zelmar_mcp program through the official Python MCP SDK client, in both
protocol eras: 'auto' (the client probes server/discover and stays in the per-request era) and
'legacy' (the initialize handshake).

    python3 zelmar_mcp_client.py PROGRAM EXAMPLES_DIR GRAMMAR_DOC

Exits 0 when every check holds; otherwise prints the failures and exits 1."""

import asyncio
import json
import sys

from mcp import Client, StdioServerParameters

from client_checks import check, report_and_exit, text_of

PROGRAM, EXAMPLES, GRAMMAR = sys.argv[1:4]

# max 3x + 2y with x + y <= 4, x + 3y <= 6, x <= 3: best vertex (3, 1), objective 11.
SMALL_LP = """dvar float+ x;
dvar float+ y;
maximize 3 * x + 2 * y;
subject to {
  x + y <= 4;
  x + 3 * y <= 6;
  x <= 3;
}
"""


async def session(mode, expected_version):
    params = StdioServerParameters(command=PROGRAM)
    async with Client(params, mode=mode) as client:
        tag = f"[{mode}] "
        check(tag + "protocol version", client.protocol_version == expected_version, client.protocol_version)
        check(tag + "server name", client.server_info.name == "Zelmar MCP", client.server_info)

        tools = (await client.list_tools()).tools
        names = [t.name for t in tools]
        check(tag + "tool order", names == ["read_zelmar_grammar_tool", "solve_files_tool",
                                            "export_py_files_tool", "solve_strings_tool",
                                            "export_py_strings_tool"], names)
        schema = tools[1].input_schema
        check(tag + "required", schema.get("required") == ["model_path"], schema)
        check(tag + "solver default", schema["properties"]["solver"].get("default") == "highs", schema)
        check(tag + "data may be null",
              {"type": "null"} in schema["properties"]["data_path"].get("anyOf", []), schema)

        # Knapsack: of the 64 subsets of its six items, {3, 4, 5, 6} is best within the capacity: 31.
        r = await client.call_tool("solve_files_tool", {"model_path": f"{EXAMPLES}/knapsack.mod",
                                                        "data_path": f"{EXAMPLES}/knapsack.dat"})
        check(tag + "files solve ok", not r.is_error, text_of(r))
        sc = r.structured_content or {}
        check(tag + "files optimum", abs(sc.get("objective_value", 0) - 31.0) < 1e-6, sc)
        check(tag + "files status", sc.get("status") == "OPTIMAL", sc)
        check(tag + "text block is the JSON", json.loads(text_of(r)) == sc, text_of(r)[:200])

        r = await client.call_tool("solve_strings_tool", {"model_text": SMALL_LP, "solver": "HIGHS"})
        sc = r.structured_content or {}
        check(tag + "strings optimum", abs(sc.get("objective_value", 0) - 11.0) < 1e-6, sc)
        check(tag + "strings x", abs(sc.get("solution", {}).get("x", 0) - 3.0) < 1e-6, sc)

        r = await client.call_tool("export_py_strings_tool", {"model_text": SMALL_LP})
        check(tag + "export", not r.is_error and "linprog(" in text_of(r), text_of(r)[:200])
        r = await client.call_tool("export_py_files_tool", {"model_path": f"{EXAMPLES}/knapsack.mod",
                                                            "data_path": f"{EXAMPLES}/knapsack.dat"})
        check(tag + "export files", not r.is_error and "linprog(" in text_of(r), text_of(r)[:200])

        r = await client.call_tool("read_zelmar_grammar_tool", {})
        with open(GRAMMAR, encoding="utf-8") as f:
            check(tag + "grammar", text_of(r) == f.read(), text_of(r)[:100])

        r = await client.call_tool("solve_strings_tool",
                                   {"model_text": "dvar float+ x;\nmaximize x\nsubject to { x <= 1; }"})
        check(tag + "syntax error is a tool error", r.is_error, r)
        check(tag + "syntax error names the line", "line 3" in text_of(r), text_of(r))

        r = await client.call_tool("solve_files_tool", {"model_path": f"{EXAMPLES}/no_such.mod"})
        check(tag + "missing file", r.is_error and "No such file or directory" in text_of(r), text_of(r))


async def main():
    await session("auto", "2026-07-28")
    await session("legacy", "2025-11-25")


asyncio.run(main())
report_and_exit()
