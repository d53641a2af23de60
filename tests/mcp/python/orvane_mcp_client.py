"""Drives the real orvane_mcp program through the official Python MCP SDK client, in both
protocol eras ('auto': the per-request era after server/discover; 'legacy': the initialize
handshake), against the fake providers that the C++ test driver runs (their addresses and keys
are in this process's environment).

    python3 orvane_mcp_client.py PROGRAM ROOT OUTSIDE

Exits 0 when every check holds; otherwise prints the failures and exits 1."""

import asyncio
import os
import shutil
import sys

from mcp import Client, StdioServerParameters

from client_checks import check, report_and_exit, text_of

PROGRAM, ROOT, OUTSIDE = sys.argv[1:4]
ANSWER = "In plain words: the best plan earns 9."


async def session(mode, expected_version, run_insight):
    # The SDK passes only a few variables on by default; the server needs the providers' ones.
    params = StdioServerParameters(command=PROGRAM, args=["--root", ROOT, "--timeout", "1"],
                                   env=dict(os.environ))
    async with Client(params, mode=mode) as client:
        tag = f"[{mode}] "
        check(tag + "protocol version", client.protocol_version == expected_version, client.protocol_version)
        check(tag + "server name", client.server_info.name == "Orvane MCP", client.server_info)

        tools = (await client.list_tools()).tools
        names = [t.name for t in tools]
        check(tag + "tool order", names == ["list_providers_tool", "list_models_tool", "list_methods_tool",
                                            "generate_tool", "ask_tool", "insight_tool"], names)
        schemas = {t.name: t.input_schema for t in tools}
        check(tag + "insight required", schemas["insight_tool"].get("required") == ["prompt"], schemas["insight_tool"])
        check(tag + "iterations default",
              schemas["generate_tool"]["properties"]["iterations"].get("default") == 5, schemas["generate_tool"])
        check(tag + "provider default",
              schemas["list_models_tool"]["properties"]["provider"].get("default") == "openai",
              schemas["list_models_tool"])

        r = await client.call_tool("list_providers_tool", {})
        check(tag + "providers", (r.structured_content or {}).get("result") == ["openai", "google", "ollama"], r)
        r = await client.call_tool("list_methods_tool", {})
        methods = (r.structured_content or {}).get("result") or []
        check(tag + "methods", len(methods) == 7 and methods[0] == ["Tarvik", "zelmar_generative"], methods)
        r = await client.call_tool("list_models_tool", {"provider": " GOOGLE "})
        check(tag + "gemini models",
              (r.structured_content or {}).get("result") == ["gemini-2.5-flash", "gemini-2.5-pro"], r)

        model_file = f"py_{mode}.mod"
        data_file = f"py_{mode}.dat"
        r = await client.call_tool("generate_tool", {"prompt": "Pick two.", "model_file": model_file,
                                                     "data_file": data_file, "provider": "gemini"})
        check(tag + "generate", not r.is_error, text_of(r))
        stats = r.structured_content or {}
        check(tag + "stats", stats.get("model") == "gemini-2.5-flash" and stats.get("compiled") is True, stats)
        with open(os.path.join(ROOT, data_file), encoding="utf-8") as f:
            check(tag + "data written", f.read() == "n = 3;\nv = [3, 5, 4];\n")

        r = await client.call_tool("ask_tool", {"prompt": "QUESTION", "model_file": model_file,
                                                "data_file": data_file})
        check(tag + "ask", not r.is_error and text_of(r) == ANSWER, text_of(r))

        if run_insight:
            prompt = "Pick the two most valuable items."
            r = await client.call_tool("insight_tool", {"prompt": prompt, "iterations": 1})
            check(tag + "insight", not r.is_error, text_of(r))
            out = r.structured_content or {}
            folder = os.path.dirname(out.get("model_path", ""))
            check(tag + "artifact folder", os.path.basename(folder).startswith("zelmar_mcp_"), folder)
            results = out.get("results") or {}
            check(tag + "insight optimum",
                  results.get("status") == "OPTIMAL" and abs(results.get("objective_value", 0) - 9) < 1e-6, results)
            check(tag + "insight markdown", out.get("markdown") ==
                  f"# GenAI Insight\n\n## Problem Description\n\n{prompt}\n\n## Insight\n\n{ANSWER}\n",
                  out.get("markdown"))
            if folder:
                shutil.rmtree(folder, ignore_errors=True)

        errors = [
            ("unknown provider", "ask_tool",
             {"prompt": "p", "model_file": model_file, "data_file": data_file, "provider": "bard"},
             "ValueError: Unsupported provider 'bard'. Expected one of: gemini, google, ollama, openai."),
            ("provider down", "list_models_tool", {"provider": "ollama"}, "ProviderError: ollama: cannot reach"),
            ("provider time-out", "ask_tool",
             {"prompt": "QUESTION SLOW", "model_file": model_file, "data_file": data_file, "provider": "google"},
             "TimeoutError: the feedback request did not finish within 1 s"),
            ("outside the root", "generate_tool",
             {"prompt": "p", "model_file": os.path.join(OUTSIDE, "x.mod"), "data_file": "x.dat"},
             "OSError: Access denied:"),
        ]
        for what, tool, arguments, start in errors:
            r = await client.call_tool(tool, arguments)
            check(tag + what, r.is_error and text_of(r).startswith(start), text_of(r))


async def main():
    await session("auto", "2026-07-28", True)
    await session("legacy", "2025-11-25", False)


asyncio.run(main())
report_and_exit()
