// End-to-end test of the IDE page in a real headless Chromium (Debian's), driven by playwright-core.
//
//   node ide_browser_test.mjs --server PATH --fixtures DIR --artifacts DIR [--fake-backend]
//
// Starts the IDE on a scratch folder holding the fixtures, checks that the token is enforced,
// opens the knapsack example in the editors, solves it and reads the objective 7 off the page,
// then checks the error-line highlight, a refused open outside the folder, Export, Save and Quit.
// Screenshots go to the artifacts folder. The browser is found on PATH (chromium, chromium-browser,
// google-chrome) or named by ZELMAR_CHROMIUM.
import { spawn } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { chromium } from "playwright-core";

function parseArgs(argv) {
  const args = { fakeBackend: false };
  for (let i = 0; i < argv.length; i++) {
    const a = argv[i];
    if (a === "--server") args.server = argv[++i];
    else if (a === "--fixtures") args.fixtures = argv[++i];
    else if (a === "--artifacts") args.artifacts = argv[++i];
    else if (a === "--fake-backend") args.fakeBackend = true;
    else throw new Error("unknown argument " + a);
  }
  for (const k of ["server", "fixtures", "artifacts"]) if (!args[k]) throw new Error("missing --" + k);
  return args;
}

function findChromium() {
  if (process.env.ZELMAR_CHROMIUM) return process.env.ZELMAR_CHROMIUM;
  for (const dir of (process.env.PATH || "").split(path.delimiter)) {
    for (const name of ["chromium", "chromium-browser", "google-chrome"]) {
      const p = path.join(dir, name);
      try {
        fs.accessSync(p, fs.constants.X_OK);
        return p;
      } catch {}
    }
  }
  throw new Error("no Chromium found on PATH: install Debian's chromium package (scripts/setup)");
}

function check(cond, message) {
  if (!cond) throw new Error("check failed: " + message);
}

// Starts the IDE and resolves with its process and the address it prints.
function startIde(args, root) {
  const argv = ["--root", root];
  if (args.fakeBackend) argv.push("--fake-backend");
  const child = spawn(args.server, argv, { stdio: ["ignore", "pipe", "pipe"] });
  let spawnError = null;
  const exited = new Promise((resolve) => {
    child.on("exit", (code, signal) => resolve({ code, signal }));
    child.on("error", (e) => {
      spawnError = e;
      resolve({ code: null, signal: null });
    });
  });
  let stderr = "";
  child.stderr.on("data", (d) => (stderr += d));
  const url = new Promise((resolve, reject) => {
    let out = "";
    const timer = setTimeout(() => reject(new Error("the IDE printed no address in 60 s; stderr: " + stderr)), 60000);
    child.stdout.on("data", (d) => {
      out += d;
      const m = out.match(/http:\/\/127\.0\.0\.1:\d+\/\?token=[0-9a-f]{64}/);
      if (m) {
        clearTimeout(timer);
        resolve(m[0]);
      }
    });
    exited.then(({ code }) =>
      reject(new Error(spawnError ? "cannot start " + args.server + ": " + spawnError.message : "the IDE ended early with " + code + "; stderr: " + stderr))
    );
  });
  return { child, exited, url };
}

async function main() {
  const args = parseArgs(process.argv.slice(2));
  fs.mkdirSync(args.artifacts, { recursive: true });
  const scratch = fs.mkdtempSync(path.join(os.tmpdir(), "zelmar_ide_browser_"));
  const root = path.join(scratch, "work");
  fs.mkdirSync(root);
  for (const f of ["knapsack.mod", "knapsack.dat", "broken.mod"]) fs.copyFileSync(path.join(args.fixtures, f), path.join(root, f));
  fs.writeFileSync(path.join(scratch, "secret.mod"), "SECRET outside the folder\n");
  const knapsack = fs.readFileSync(path.join(root, "knapsack.mod"), "utf8");

  const ide = startIde(args, root);
  let browser;
  let page;
  try {
    const url = await ide.url;
    const origin = new URL(url).origin;
    const token = new URL(url).searchParams.get("token");

    // Without the token, or with a wrong one, nothing is served.
    check((await fetch(origin + "/")).status === 403, "page without token refused");
    check((await fetch(origin + "/?token=" + "0".repeat(64))).status === 403, "page with wrong token refused");
    check((await fetch(origin + "/api/files", { headers: { "X-Zelmar-Token": "nope" } })).status === 403, "api with wrong token refused");
    check((await fetch(url)).status === 200, "page with token served");
    // A page of another site cannot save through the token in the address (no preflight for a
    // text/plain POST), and a page named like another host gets nothing.
    const crossSite = await fetch(origin + "/api/file?token=" + token, {
      method: "POST", headers: { "Content-Type": "text/plain" }, body: JSON.stringify({ path: "x.mod", text: "x" }),
    });
    check(crossSite.status === 403 && !fs.existsSync(path.join(root, "x.mod")), "token in the query saves nothing");

    browser = await chromium.launch({
      executablePath: findChromium(),
      headless: true,
      // Without these, Chromium tries Google's services, which this closed network refuses.
      args: ["--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking", "--disable-component-update", "--disable-sync"],
    });
    page = await browser.newPage({ viewport: { width: 1280, height: 860 } });
    const foreign = [];
    const consoleErrors = [];
    page.on("request", (r) => {
      if (!r.url().startsWith(origin + "/") && !r.url().startsWith("data:")) foreign.push(r.url());
    });
    page.on("console", (m) => {
      if (m.type() === "error") consoleErrors.push(m.text());
    });
    page.on("pageerror", (e) => consoleErrors.push(String(e)));
    // Opening over unsaved edits asks first; the test means to discard them.
    page.on("dialog", (d) => d.accept());

    await page.goto(url);
    check((await page.title()) === "Zelmar IDE", "page title");
    await page.waitForFunction(() => location.search === "");
    check(!page.url().includes(token), "token gone from the address bar");
    // The file list arrives; the root shown is the IDE's folder.
    await page.waitForSelector('#model-files option[value="knapsack.mod"]', { state: "attached" });
    await page.waitForSelector('#data-files option[value="knapsack.dat"]', { state: "attached" });
    check((await page.textContent("#root")) === fs.realpathSync(root), "folder shown");

    // Load the example into both editors.
    await page.fill("#model-path", "knapsack.mod");
    await page.click("#model-open");
    await page.waitForFunction(() => document.getElementById("model-text").value.includes("dvar boolean take"));
    check((await page.inputValue("#model-text")) === knapsack, "model text is the file's");
    // The data file beside the model, of the same name, is opened with it.
    await page.waitForFunction(() => document.getElementById("data-text").value.includes("capacity = 5"));
    check((await page.inputValue("#data-path")) === "knapsack.dat", "the data beside the model is selected");
    await page.fill("#data-path", "knapsack.dat");
    await page.click("#data-open");
    await page.waitForFunction(() => document.getElementById("data-text").value.includes("capacity = 5"));
    check((await page.textContent("#model-gutter")).split("\n").length === knapsack.split("\n").length, "line numbers");

    // Solve with HiGHS and read the objective.
    await page.selectOption("#solver", "highs");
    await page.click("#solve");
    await page.waitForSelector("#result", { state: "visible", timeout: 60000 });
    const objective = Number(await page.textContent("#result-objective"));
    check(Math.abs(objective - 7) < 1e-6, "objective 7, got " + objective);
    check(await page.isHidden("#error-box"), "no error after the solve");
    const rows = await page.$$eval("#solution-body tr", (trs) => trs.map((tr) => [...tr.children].map((td) => td.textContent)));
    check(rows.length > 0, "solution table has rows");
    if (args.fakeBackend) check(JSON.stringify(rows) === JSON.stringify([["take[1]", "1"], ["take[2]", "1"], ["take[3]", "0"]]), "solution rows " + JSON.stringify(rows));
    await page.screenshot({ path: path.join(args.artifacts, "ide_browser_solve.png"), fullPage: true });

    // A path outside the folder is refused and the editor keeps its text.
    await page.fill("#model-path", "../secret.mod");
    await page.click("#model-open");
    await page.waitForSelector("#error-box", { state: "visible" });
    check((await page.textContent("#error-message")).includes("outside"), "refusal names the reason");
    check((await page.inputValue("#model-text")) === knapsack, "editor unchanged after refusal");
    check(!(await page.content()).includes("SECRET"), "secret not shown");

    // A model error marks its line in the model editor.
    await page.fill("#model-path", "broken.mod");
    await page.click("#model-open");
    await page.waitForFunction(() => document.getElementById("model-text").value.includes("undeclared_bound"));
    // No broken.dat lies beside it: the data of the model opened before is not kept.
    await page.waitForFunction(() => document.getElementById("data-text").value === "");
    check((await page.inputValue("#data-path")) === "", "no data selected for a model without one");
    await page.click("#solve");
    await page.waitForSelector("#error-box", { state: "visible", timeout: 60000 });
    await page.waitForSelector("#model-error-line", { state: "visible" });
    check((await page.getAttribute("#model-editor", "data-error-line")) === "3", "error on line 3");
    const band = await page.$eval("#model-error-line", (el) => el.getBoundingClientRect().top);
    const text = await page.$eval("#model-text", (el) => el.getBoundingClientRect().top);
    check(Math.abs(band - text - (6 + 2 * 20)) < 2, "band sits on line 3 (offset " + (band - text) + ")");
    check((await page.textContent("#error-title")).includes("model line 3"), "error title names the line");
    check(await page.isHidden("#result"), "the earlier result is cleared by a failed solve");
    await page.screenshot({ path: path.join(args.artifacts, "ide_browser_error.png"), fullPage: true });
    // Typing clears the mark.
    await page.type("#model-text", " ");
    check(await page.isHidden("#model-error-line"), "mark cleared on edit");

    // Export the example and save the script beside it.
    await page.fill("#model-path", "knapsack.mod");
    await page.click("#model-open");
    await page.waitForFunction(() => document.getElementById("model-text").value.includes("dvar boolean take"));
    await page.fill("#data-path", "knapsack.dat");
    await page.click("#data-open");
    await page.waitForFunction(() => document.getElementById("data-text").value.includes("capacity"));
    await page.click("#export");
    await page.waitForSelector("#tab-script", { state: "visible", timeout: 60000 });
    const script = await page.textContent("#script-text");
    check(script.includes("linprog"), "exported script");
    check((await page.inputValue("#script-path")) === "knapsack.py", "script name from the model");
    await page.click("#script-save");
    await page.waitForFunction(() => document.getElementById("script-status").textContent === "saved");
    check(fs.readFileSync(path.join(root, "knapsack.py"), "utf8") === script, "script saved");

    // Save the model under a new name: the file holds exactly the editor's text.
    await page.fill("#model-path", "copy.mod");
    await page.click("#model-save");
    await page.waitForFunction(() => document.getElementById("model-status").textContent === "saved");
    check(fs.readFileSync(path.join(root, "copy.mod"), "utf8") === knapsack, "saved copy");
    await page.waitForSelector('#model-files option[value="copy.mod"]', { state: "attached" });

    check(foreign.length === 0, "the page reached only its own server: " + foreign.join(", "));
    check(consoleErrors.filter((e) => !e.includes("status of 403") && !e.includes("status of 422")).length === 0, "console errors: " + consoleErrors.join(" | "));

    // Quit ends the IDE.
    await page.click("#quit");
    await page.waitForSelector("#stopped", { state: "visible" });
    // The bound's timer is cleared once the IDE has ended: a pending timer would keep node
    // running for the rest of the minute after the test is done.
    let bound;
    const end = await Promise.race([ide.exited, new Promise((r) => (bound = setTimeout(() => r(null), 60000)))]);
    clearTimeout(bound);
    check(end && end.code === 0, "the IDE ended with 0 after Quit: " + JSON.stringify(end));
    console.log("ide browser test passed; screenshots in " + args.artifacts);
  } catch (e) {
    if (page) await page.screenshot({ path: path.join(args.artifacts, "ide_browser_failure.png"), fullPage: true }).catch(() => {});
    throw e;
  } finally {
    if (browser) await browser.close();
    if (ide.child.exitCode === null) ide.child.kill("SIGTERM");
    fs.rmSync(scratch, { recursive: true, force: true });
  }
}

main().catch((e) => {
  console.error(e.stack || String(e));
  process.exit(1);
});
