// Drives the real zelmar_mcp program through the official MCP TypeScript SDK: its Client over
// StdioClientTransport (the initialize handshake era).
//
//   node zelmar_mcp_client_test.mjs --server PATH --examples DIR --grammar FILE
//
// Lists the tools and their schemas, solves from files and from text (known optima), exports a
// script, reads the grammar, and checks that a syntax error and a missing file come back as tool
// errors with their messages. Then pings, cancels and disconnects during long solves.
import fs from "node:fs";
import { Client } from "@modelcontextprotocol/sdk/client/index.js";
import { StdioClientTransport } from "@modelcontextprotocol/sdk/client/stdio.js";
import { check, failures, parseArgs, textOf } from "./checks.mjs";

// max 3x + 2y with x + y <= 4, x + 3y <= 6, x <= 3: best vertex (3, 1), objective 11.
const SMALL_LP = `dvar float+ x;
dvar float+ y;
maximize 3 * x + 2 * y;
subject to {
  x + y <= 4;
  x + 3 * y <= 6;
  x <= 3;
}
`;

const args = parseArgs(process.argv.slice(2), ["server", "examples", "grammar"]);
const transport = new StdioClientTransport({ command: args.server, args: [], stderr: "pipe" });
let serverErr = "";
transport.stderr?.on("data", (d) => (serverErr += d.toString()));
const client = new Client({ name: "zelmar-mcp-test", version: "1.0.0" });
await client.connect(transport);

check(client.getServerVersion()?.name === "Zelmar MCP", "server name", JSON.stringify(client.getServerVersion()));
check(client.getServerCapabilities()?.tools !== undefined, "tools capability");

const { tools } = await client.listTools();
const names = tools.map((t) => t.name);
check(
  JSON.stringify(names) ===
    JSON.stringify(["read_zelmar_grammar_tool", "solve_files_tool", "export_py_files_tool", "solve_strings_tool",
                    "export_py_strings_tool"]),
  "tool order",
  JSON.stringify(names),
);
const filesSchema = tools[1].inputSchema;
check(JSON.stringify(filesSchema.required) === '["model_path"]', "required model_path", JSON.stringify(filesSchema));
check(filesSchema.properties.solver.default === "highs", "solver default");
check(filesSchema.properties.data_path.default === null, "data default");
check(tools[0].description === "MCP tool returning the Zelmar grammar as a string.", "grammar description");
check(tools[2].description.startsWith("Compile an OPL model (and optional data) to Python source.\n\n"), "export doc");

// Knapsack: of the 64 subsets of its six items, {3, 4, 5, 6} is best within the capacity: 31.
let r = await client.callTool({
  name: "solve_files_tool",
  arguments: { model_path: `${args.examples}/knapsack.mod`, data_path: `${args.examples}/knapsack.dat` },
});
check(!r.isError, "files solve", textOf(r));
check(Math.abs(r.structuredContent?.objective_value - 31) < 1e-6, "files optimum", JSON.stringify(r.structuredContent));
check(r.structuredContent?.solution?.take_5 === 1, "files solution", JSON.stringify(r.structuredContent));
check(JSON.stringify(JSON.parse(textOf(r))) === JSON.stringify(r.structuredContent), "text block is the JSON");

r = await client.callTool({ name: "solve_strings_tool", arguments: { model_text: SMALL_LP, data_text: null } });
check(Math.abs(r.structuredContent?.objective_value - 11) < 1e-6, "strings optimum", JSON.stringify(r.structuredContent));
check(Math.abs(r.structuredContent?.solution?.y - 1) < 1e-6, "strings y", JSON.stringify(r.structuredContent));

r = await client.callTool({ name: "export_py_strings_tool", arguments: { model_text: SMALL_LP, solver: "scipy" } });
check(!r.isError && textOf(r).includes("linprog("), "export from text", textOf(r).slice(0, 200));
check(r.structuredContent === undefined, "a script is text only");

r = await client.callTool({ name: "read_zelmar_grammar_tool", arguments: {} });
check(textOf(r) === fs.readFileSync(args.grammar, "utf8"), "grammar text");

r = await client.callTool({
  name: "solve_strings_tool",
  arguments: { model_text: "dvar float+ x;\nmaximize x\nsubject to { x <= 1; }" },
});
check(r.isError === true, "syntax error is a tool error", JSON.stringify(r));
check(textOf(r).startsWith("SemanticError: Syntax error at line 2, column 11"), "syntax error line", textOf(r));

r = await client.callTool({ name: "export_py_files_tool", arguments: { model_path: `${args.examples}/missing.mod` } });
check(r.isError === true && textOf(r).includes("No such file or directory"), "missing file", textOf(r));

// An unknown tool is a protocol error.
let unknown = null;
try {
  await client.callTool({ name: "no_such_tool", arguments: {} });
} catch (e) {
  unknown = e;
}
check(unknown !== null && unknown.code === -32602, "unknown tool error", String(unknown));

await client.close();

// A solve that HiGHS would work on for minutes: the market-split model of tests/solve_runner
// (5 rows, 40 binary columns, the same pseudo-random rows).
function marketSplitModel() {
  const mask = (1n << 64n) - 1n;
  let state = 20240611n;
  const rows = [];
  const d = [];
  for (let i = 0; i < 5; i++) {
    const row = [];
    let sum = 0;
    for (let j = 0; j < 40; j++) {
      state = (state * 6364136223846793005n + 1442695040888963407n) & mask;
      row.push(Number((state >> 33n) % 100n));
      sum += row[row.length - 1];
    }
    rows.push(`[${row.join(", ")}]`);
    d.push(Math.floor(sum / 2));
  }
  return `range R = 1..5;\nrange C = 1..40;\nint a[R][C] = [${rows.join(", ")}];\nint d[R] = [${d.join(", ")}];\n` +
    "dvar boolean x[C];\ndvar float+ up[R];\ndvar float+ down[R];\n" +
    "minimize sum(i in R) (up[i] + down[i]);\nsubject to {\n" +
    "  forall(i in R) sum(j in C) a[i][j] * x[j] + up[i] - down[i] == d[i];\n}\n";
}

// The Python processes started with `tmp` as their TMPDIR.
function pythonsOf(tmp) {
  const found = [];
  for (const pid of fs.readdirSync("/proc")) {
    if (!/^[0-9]+$/.test(pid)) continue;
    try {
      const program = fs.readFileSync(`/proc/${pid}/cmdline`, "latin1").split("\0")[0];
      if (!program.split("/").pop().startsWith("python")) continue;
      if (fs.readFileSync(`/proc/${pid}/environ`, "latin1").includes(`TMPDIR=${tmp}\0`)) found.push(pid);
    } catch {
      // gone meanwhile, or not ours
    }
  }
  return found;
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
async function waitFor(cond, ms) {
  const until = Date.now() + ms;
  while (!cond()) {
    if (Date.now() > until) return false;
    await sleep(50);
  }
  return true;
}
const nothingLeft = (tmp) => pythonsOf(tmp).length === 0 && fs.readdirSync(tmp).length === 0;

// During a long solve the SDK's ping is answered, aborting the call (the SDK sends
// notifications/cancelled) ends the solve's Python child and folders, and the server serves the
// next call; closing the connection during another long solve ends it too, and the server exits by
// itself on the end of its input.
{
  const tmp = fs.mkdtempSync("/tmp/zelmar-mcp-sdk-");
  const longTransport = new StdioClientTransport({
    command: args.server,
    args: [],
    env: { ...process.env, TMPDIR: tmp },
    stderr: "pipe",
  });
  longTransport.stderr?.on("data", (d) => (serverErr += d.toString()));
  const longClient = new Client({ name: "zelmar-mcp-long-solve-test", version: "1.0.0" });
  await longClient.connect(longTransport);
  const model = marketSplitModel();

  const abort = new AbortController();
  const call = longClient
    .callTool({ name: "solve_strings_tool", arguments: { model_text: model } }, undefined, {
      signal: abort.signal,
      timeout: 600000,
    })
    .then(() => "answered", (e) => e);
  check(await waitFor(() => pythonsOf(tmp).length > 0, 60000), "the long solve starts");
  await sleep(1500);
  const pinged = Date.now();
  await longClient.ping();
  // The solve runs for minutes: a ping that waited for it would not come back within this bound.
  check(Date.now() - pinged < 30000, "ping answered during a long solve", `${Date.now() - pinged} ms`);
  check(pythonsOf(tmp).length > 0, "the solve still runs after the ping");
  abort.abort("the user gave up");
  check((await call) !== "answered", "the aborted call rejects");
  check(await waitFor(() => nothingLeft(tmp), 60000), "cancelling leaves no process and no folder",
        JSON.stringify({ pythons: pythonsOf(tmp), files: fs.readdirSync(tmp) }));
  r = await longClient.callTool({ name: "solve_strings_tool", arguments: { model_text: SMALL_LP } });
  check(Math.abs(r.structuredContent?.objective_value - 11) < 1e-6, "a solve after the cancelled one",
        JSON.stringify(r));

  // The small solve's child may still be on its way out: the second solve's child is a new one.
  const before = new Set(pythonsOf(tmp));
  const second = longClient
    .callTool({ name: "solve_strings_tool", arguments: { model_text: model } }, undefined, { timeout: 600000 })
    .then(() => "answered", (e) => e);
  check(await waitFor(() => pythonsOf(tmp).some((pid) => !before.has(pid)), 60000),
        "the second long solve starts");
  await sleep(500);
  const serverProcess = longTransport._process;
  await longClient.close();
  await second;
  await waitFor(() => serverProcess.exitCode !== null || serverProcess.signalCode !== null, 60000);
  check(serverProcess.exitCode === 0 && serverProcess.signalCode === null,
        "the server exits by itself at the end of its input",
        `exit ${serverProcess.exitCode}, signal ${serverProcess.signalCode}`);
  check(await waitFor(() => nothingLeft(tmp), 60000), "closing leaves no process and no folder",
        JSON.stringify({ pythons: pythonsOf(tmp), files: fs.readdirSync(tmp) }));
  fs.rmSync(tmp, { recursive: true, force: true });
}

if (failures) {
  console.error("server stderr:\n" + serverErr.slice(-2000));
  console.log(`0 passed, ${failures} failed`);
  process.exit(1);
}
console.log("zelmar_mcp through the TypeScript SDK: all checks passed");
