// Drives the real orvane_mcp program through the official MCP TypeScript SDK: its Client over
// StdioClientTransport (the initialize handshake era), against the fake providers that the C++
// test driver runs (their addresses and keys are in this process's environment).
//
//   node orvane_mcp_client_test.mjs --server PATH --root DIR --outside DIR
//
// All six tools and their schemas; generation into the workspace root, feedback, the insight
// flow end to end; the error results of an unknown provider, a provider that is down (Ollama), a
// provider that does not answer in time (Gemini, with a server limit of 1 s) and a path outside
// the root.
import fs from "node:fs";
import path from "node:path";
import { Client } from "@modelcontextprotocol/sdk/client/index.js";
import { StdioClientTransport } from "@modelcontextprotocol/sdk/client/stdio.js";
import { check, failures, parseArgs, textOf } from "./checks.mjs";

const json = (v) => JSON.stringify(v);

const args = parseArgs(process.argv.slice(2), ["server", "root", "outside"]);
const transport = new StdioClientTransport({
  command: args.server,
  args: ["--root", args.root, "--timeout", "1"],
  // The SDK passes only a few variables on by default; the server needs the providers' ones.
  env: { ...process.env },
  stderr: "pipe",
});
let serverErr = "";
transport.stderr?.on("data", (d) => (serverErr += d.toString()));
const client = new Client({ name: "orvane-mcp-test", version: "1.0.0" });
await client.connect(transport);

check(client.getServerVersion()?.name === "Orvane MCP", "server name", json(client.getServerVersion()));

const { tools } = await client.listTools();
const names = tools.map((t) => t.name);
check(
  json(names) ===
    json(["list_providers_tool", "list_models_tool", "list_methods_tool", "generate_tool", "ask_tool", "insight_tool"]),
  "tool order",
  json(names),
);
const schema = Object.fromEntries(tools.map((t) => [t.name, t.inputSchema]));
check(schema.list_models_tool.required === undefined, "list_models_tool has no required parameter");
check(schema.list_models_tool.properties.provider.default === "openai", "provider default");
check(schema.list_models_tool.properties.prefix.default === null, "prefix default");
check(json(schema.generate_tool.required) === json(["prompt", "model_file", "data_file"]), "generate required");
check(schema.generate_tool.properties.iterations.default === 5, "iterations default");
check(schema.generate_tool.properties.iterations.type === "integer", "iterations type");
check(json(schema.ask_tool.required) === json(["prompt", "model_file", "data_file"]), "ask required");
check(json(schema.insight_tool.required) === json(["prompt"]), "insight required");
check(schema.insight_tool.properties.solver.default === "highs", "solver default");
check(tools[5].description.startsWith("Generate, solve, and provide insights"), "insight description");

let r = await client.callTool({ name: "list_providers_tool", arguments: {} });
check(json(r.structuredContent?.result) === json(["openai", "google", "ollama"]), "providers", json(r));
r = await client.callTool({ name: "list_methods_tool", arguments: {} });
const methods = r.structuredContent?.result ?? [];
check(methods.length === 7 && json(methods[0]) === json(["Tarvik", "zelmar_generative"]), "methods", json(methods));
check(json(methods[6]) === json(["Reflexion", "zelmar_reflexion"]), "last method");
r = await client.callTool({ name: "list_models_tool", arguments: {} });
check(json(r.structuredContent?.result) === json(["gpt-5", "gpt-4o", "o3"]), "openai models", json(r));
r = await client.callTool({ name: "list_models_tool", arguments: { provider: "Gemini", prefix: "gemini-2.5-p" } });
check(json(r.structuredContent?.result) === json(["gemini-2.5-pro"]), "gemini models", json(r));

// Generation into the root, then feedback on what was written.
r = await client.callTool({
  name: "generate_tool",
  arguments: { prompt: "Pick two items.", model_file: "pick.mod", data_file: "pick.dat", iterations: 2 },
});
check(!r.isError, "generate", textOf(r));
check(r.structuredContent?.compiled === true, "generated pair compiles", json(r.structuredContent));
check(r.structuredContent?.model_file === path.join(args.root, "pick.mod"), "stats name the file", json(r.structuredContent));
const model = fs.readFileSync(path.join(args.root, "pick.mod"), "utf8");
check(model.includes("maximize sum(i in I) v[i] * x[i];"), "model file written", model);
check(fs.readFileSync(path.join(args.root, "pick.dat"), "utf8") === "n = 3;\nv = [3, 5, 4];\n", "data file written");

r = await client.callTool({
  name: "ask_tool",
  arguments: { prompt: "QUESTION: explain", model_file: "pick.mod", data_file: "pick.dat" },
});
check(!r.isError && textOf(r) === "In plain words: the best plan earns 9.", "ask", textOf(r));

// The insight flow end to end.
const prompt = "Pick the two most valuable of three items.";
r = await client.callTool({ name: "insight_tool", arguments: { prompt } }, undefined, { timeout: 120000 });
check(!r.isError, "insight", textOf(r));
const out = r.structuredContent ?? {};
check(path.basename(path.dirname(out.model_path ?? "")).startsWith("zelmar_mcp_"), "artifact folder", out.model_path);
check(fs.existsSync(out.model_path ?? "") && fs.existsSync(out.data_path ?? ""), "artifacts stay");
check(out.results?.status === "OPTIMAL" && Math.abs(out.results?.objective_value - 9) < 1e-6, "insight solve", json(out.results));
check(out.feedback === "In plain words: the best plan earns 9.", "insight feedback", json(out.feedback));
check(
  out.markdown ===
    `# GenAI Insight\n\n## Problem Description\n\n${prompt}\n\n## Insight\n\nIn plain words: the best plan earns 9.\n`,
  "insight markdown",
  json(out.markdown),
);
if (out.model_path) fs.rmSync(path.dirname(out.model_path), { recursive: true, force: true });

// Error results.
const errors = [
  ["unknown provider", "list_models_tool", { provider: "mistral" },
   "ValueError: Unsupported provider 'mistral'. Expected one of: gemini, google, ollama, openai."],
  ["unknown provider (generate)", "generate_tool",
   { prompt: "p", model_file: "u.mod", data_file: "u.dat", provider: "mistral" }, "ValueError: Unsupported provider"],
  ["provider down", "ask_tool", { prompt: "QUESTION", model_file: "pick.mod", data_file: "pick.dat", provider: "ollama" },
   "ProviderError: ollama: cannot reach"],
  ["provider time-out", "generate_tool",
   { prompt: "SLOW", model_file: "late.mod", data_file: "late.dat", provider: "google" }, "TimeoutError: the generation did not finish within 1 s"],
  ["outside the root", "generate_tool",
   { prompt: "p", model_file: path.join(args.outside, "x.mod"), data_file: "x.dat" }, "OSError: Access denied:"],
  ["up and out", "ask_tool", { prompt: "p", model_file: "../pick.mod", data_file: "pick.dat" }, "OSError: Access denied:"],
  ["iterations", "generate_tool", { prompt: "p", model_file: "i.mod", data_file: "i.dat", iterations: 0 },
   "ValueError: iterations must be between 1 and 100"],
];
for (const [what, tool, argumentsOf, start] of errors) {
  r = await client.callTool({ name: tool, arguments: argumentsOf });
  check(r.isError === true && textOf(r).startsWith(start), what, textOf(r));
}
check(!fs.existsSync(path.join(args.root, "late.mod")), "a late answer writes nothing");
check(!fs.existsSync(path.join(args.outside, "x.mod")), "nothing written outside");
// After the time-out the server answers while the provider still holds its answer (the fake lets
// it go only when the test ends): the bound is on a hang.
const began = Date.now();
r = await client.callTool({ name: "list_providers_tool", arguments: {} });
check(!r.isError && Date.now() - began < 30000, "server goes on after a time-out", String(Date.now() - began));

await client.close();
if (failures) {
  console.error("server stderr:\n" + serverErr.slice(-2000));
  console.log(`0 passed, ${failures} failed`);
  process.exit(1);
}
console.log("orvane_mcp through the TypeScript SDK: all checks passed");
