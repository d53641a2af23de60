// The IDE page: two editors (model, data), Solve, Export and Quit, all through the local server
// that served this page. Every request carries the access token the server put in the page.
"use strict";

(() => {
  const TOKEN = document.querySelector('meta[name="zelmar-token"]').content;
  // The token has done its work in the address: out of the address bar, it is in no bookmark,
  // history entry or screen share.
  if (location.search) history.replaceState(null, "", location.pathname);
  const $ = (id) => document.getElementById(id);

  // --- Talking to the server -------------------------------------------------------------------

  async function api(method, path, body) {
    const init = { method, headers: { "X-Zelmar-Token": TOKEN }, cache: "no-store" };
    if (body !== undefined) {
      init.headers["Content-Type"] = "application/json";
      init.body = JSON.stringify(body);
    }
    let response;
    try {
      response = await fetch(path, init);
    } catch (e) {
      return { ok: false, status: 0, error: { type: "ConnectionError", message: "The IDE does not answer; it may have stopped." } };
    }
    const text = await response.text();
    let data = null;
    try {
      data = JSON.parse(text);
    } catch (e) {
      data = null;
    }
    if (response.ok && data) return { ok: true, status: response.status, data };
    const error = data && data.error ? data.error : { type: "HTTP " + response.status, message: text.trim() };
    return { ok: false, status: response.status, error };
  }

  // --- Editors ---------------------------------------------------------------------------------

  class Editor {
    constructor(kind, extension) {
      this.kind = kind;
      this.extension = extension;
      this.text = $(kind + "-text");
      this.gutter = $(kind + "-gutter");
      this.band = $(kind + "-error-line");
      this.box = $(kind + "-editor");
      this.path = $(kind + "-path");
      this.list = $(kind + "-files");
      this.status = $(kind + "-status");
      this.lines = 1;
      this.errorLine = null;
      this.modified = false;
      // Called with the path once a file has been opened into this editor.
      this.onOpened = null;
      this.text.addEventListener("input", () => {
        this.setModified(true);
        this.clearError();
        this.updateGutter();
      });
      this.text.addEventListener("scroll", () => this.syncScroll());
      this.text.addEventListener("keydown", (e) => {
        if ((e.ctrlKey || e.metaKey) && e.key === "s") {
          e.preventDefault();
          this.save();
        }
      });
      $(kind + "-open").addEventListener("click", () => this.open());
      $(kind + "-save").addEventListener("click", () => this.save());
      this.path.addEventListener("keydown", (e) => {
        if (e.key === "Enter") this.open();
      });
    }

    value() {
      return this.text.value;
    }

    setValue(text) {
      this.text.value = text;
      this.text.scrollTop = 0;
      this.clearError();
      this.updateGutter();
    }

    setModified(flag) {
      this.modified = flag;
      if (flag) this.say("modified");
    }

    say(message, bad) {
      this.status.textContent = message;
      this.status.classList.toggle("bad", Boolean(bad));
    }

    updateGutter() {
      let count = 1;
      const v = this.text.value;
      for (let i = v.indexOf("\n"); i !== -1; i = v.indexOf("\n", i + 1)) count++;
      if (count !== this.lines || this.gutter.textContent === "") {
        this.lines = count;
        const numbers = new Array(count);
        for (let i = 0; i < count; i++) numbers[i] = String(i + 1);
        this.gutter.textContent = numbers.join("\n");
      }
      this.syncScroll();
    }

    lineHeight() {
      return parseFloat(getComputedStyle(this.text).lineHeight) || 20;
    }

    syncScroll() {
      this.gutter.scrollTop = this.text.scrollTop;
      if (this.errorLine !== null) {
        const pad = parseFloat(getComputedStyle(this.text).paddingTop) || 0;
        const top = pad + (this.errorLine - 1) * this.lineHeight() - this.text.scrollTop;
        this.band.style.top = top + "px";
        this.band.hidden = top < -this.lineHeight() || top > this.text.clientHeight;
      }
    }

    // Marks 1-based `line` and puts the caret at `column` (1-based, in characters).
    markError(line, column) {
      const lines = this.text.value.split("\n");
      const n = Math.min(Math.max(1, line), lines.length);
      this.errorLine = n;
      this.box.classList.add("has-error");
      this.box.dataset.errorLine = String(n);
      let offset = 0;
      for (let i = 0; i < n - 1; i++) offset += lines[i].length + 1;
      const col = Math.min(Math.max(1, column || 1), lines[n - 1].length + 1);
      this.text.focus();
      this.text.setSelectionRange(offset + col - 1, offset + col - 1);
      const want = (n - 1) * this.lineHeight();
      if (want < this.text.scrollTop || want > this.text.scrollTop + this.text.clientHeight - 2 * this.lineHeight())
        this.text.scrollTop = Math.max(0, want - this.text.clientHeight / 3);
      this.band.hidden = false;
      this.syncScroll();
    }

    clearError() {
      this.errorLine = null;
      this.band.hidden = true;
      this.box.classList.remove("has-error");
      delete this.box.dataset.errorLine;
    }

    async open() {
      const path = this.path.value.trim();
      if (!path) {
        this.say("enter a file name", true);
        return;
      }
      if (this.modified && !confirm("Discard the unsaved changes to the " + this.kind + "?")) return;
      const r = await api("GET", "/api/file?path=" + encodeURIComponent(path));
      if (!r.ok) {
        this.say("not opened", true);
        showError(r.error, "Open " + path);
        return;
      }
      this.setValue(r.data.text);
      this.modified = false;
      this.say("opened");
      hideError();
      if (this.onOpened) await this.onOpened(path);
    }

    async save() {
      let path = this.path.value.trim();
      if (!path) {
        this.say("enter a file name", true);
        this.path.focus();
        return;
      }
      const r = await api("POST", "/api/file", { path, text: this.value() });
      if (!r.ok) {
        this.say("not saved", true);
        showError(r.error, "Save " + path);
        return;
      }
      this.modified = false;
      this.say("saved");
      refreshFiles();
    }
  }

  const model = new Editor("model", ".mod");
  const data = new Editor("data", ".dat");
  const editors = { model, data };

  // Opening a model opens the data file beside it, of the same name with ".dat", or empties the
  // data editor where there is none: the data of the model opened before would be solved with it.
  model.onOpened = async (modelPath) => {
    const dot = modelPath.lastIndexOf(".");
    const stem = dot > modelPath.lastIndexOf("/") ? modelPath.slice(0, dot) : modelPath;
    const beside = stem + data.extension;
    if (data.modified && !confirm("Discard the unsaved changes to the data?")) return;
    const r = await api("GET", "/api/files");
    const root = r.ok ? r.data.root + "/" : null;
    const listed = root && beside.startsWith(root) ? beside.slice(root.length) : beside.replace(/^(\.\/)+/, "");
    data.modified = false;
    if (r.ok && r.data.files.includes(listed)) {
      data.path.value = beside;
      await data.open();
      return;
    }
    data.path.value = "";
    data.setValue("");
    data.say("no " + beside + " beside the model");
  };

  // --- Errors ----------------------------------------------------------------------------------

  let errorTarget = null;

  function showError(error, context) {
    const where = [];
    errorTarget = null;
    if (error.line) {
      const editor = editors[error.source] || model;
      where.push(editor.kind + " line " + error.line + (error.column ? ", column " + error.column : ""));
      errorTarget = { editor, line: error.line, column: error.column };
      editor.markError(error.line, error.column);
    }
    $("error-title").textContent =
      (context ? context + ": " : "") + (error.type || "Error") + (where.length ? " (" + where.join("") + ")" : "");
    $("error-message").textContent = error.message || "";
    $("error-box").hidden = false;
  }

  function hideError() {
    $("error-box").hidden = true;
    model.clearError();
    data.clearError();
  }

  $("error-box").addEventListener("click", () => {
    if (errorTarget) errorTarget.editor.markError(errorTarget.line, errorTarget.column);
  });

  // --- Files -----------------------------------------------------------------------------------

  async function refreshFiles() {
    const r = await api("GET", "/api/files");
    if (!r.ok) return;
    $("root").textContent = r.data.root;
    for (const editor of [model, data]) {
      editor.list.replaceChildren(
        ...r.data.files
          .filter((f) => f.endsWith(editor.extension))
          .map((f) => {
            const option = document.createElement("option");
            option.value = f;
            return option;
          })
      );
    }
  }

  // --- Solve and export ------------------------------------------------------------------------

  const actionButtons = ["solve", "export"].map($);

  async function busy(work) {
    actionButtons.forEach((b) => (b.disabled = true));
    $("busy").hidden = false;
    try {
      await work();
    } finally {
      actionButtons.forEach((b) => (b.disabled = false));
      $("busy").hidden = true;
    }
  }

  function request() {
    return { model: model.value(), data: data.value(), solver: $("solver").value };
  }

  function showTab(name) {
    for (const button of document.querySelectorAll(".tab")) button.classList.toggle("active", button.dataset.tab === name);
    $("tab-result").hidden = name !== "result";
    $("tab-script").hidden = name !== "script";
  }
  for (const button of document.querySelectorAll(".tab")) button.addEventListener("click", () => showTab(button.dataset.tab));

  function shown(v) {
    if (v === null || v === undefined) return "—";
    if (typeof v === "number") return String(v);
    if (typeof v === "string") return v;
    return JSON.stringify(v);
  }

  const byName = new Intl.Collator(undefined, { numeric: true });

  function showResult(result) {
    $("result-empty").hidden = true;
    $("result").hidden = false;
    $("result-status").textContent = shown(result.status);
    $("result-objective").textContent = shown(result.objective_value);
    const message = result.message;
    $("result-message").hidden = !message;
    $("result-message").textContent = message ? String(message) : "";
    const solution = result.solution && typeof result.solution === "object" ? result.solution : {};
    const rows = Object.keys(solution)
      .sort(byName.compare)
      .map((name) => {
        const tr = document.createElement("tr");
        const a = document.createElement("td");
        const b = document.createElement("td");
        a.textContent = name;
        b.textContent = shown(solution[name]);
        tr.append(a, b);
        return tr;
      });
    $("solution-body").replaceChildren(...rows);
    $("solution").hidden = rows.length === 0;
  }

  // An earlier result must not stand beside the failure of a later solve.
  function clearResult() {
    $("result").hidden = true;
    $("result-empty").hidden = false;
    $("solution-body").replaceChildren();
  }

  $("solve").addEventListener("click", () =>
    busy(async () => {
      hideError();
      clearResult();
      showTab("result");
      const r = await api("POST", "/api/solve", request());
      if (!r.ok) {
        showError(r.error, "Solve");
        return;
      }
      showResult(r.data.result || {});
    })
  );

  $("export").addEventListener("click", () =>
    busy(async () => {
      hideError();
      const r = await api("POST", "/api/export", request());
      if (!r.ok) {
        showError(r.error, "Export");
        return;
      }
      showTab("script");
      $("script-empty").hidden = true;
      $("script-text").textContent = r.data.code;
      $("script-save").disabled = false;
      if (!$("script-path").value) {
        const base = model.path.value.trim();
        $("script-path").value = base.endsWith(".mod") ? base.slice(0, -4) + ".py" : "model.py";
      }
    })
  );

  $("script-save").addEventListener("click", async () => {
    const path = $("script-path").value.trim();
    const status = $("script-status");
    const r = await api("POST", "/api/file", { path, text: $("script-text").textContent });
    status.textContent = r.ok ? "saved" : "not saved";
    status.classList.toggle("bad", !r.ok);
    if (!r.ok) showError(r.error, "Save " + path);
  });

  // --- Quit ------------------------------------------------------------------------------------

  $("quit").addEventListener("click", async () => {
    if ((model.modified || data.modified) && !confirm("Quit with unsaved changes?")) return;
    const r = await api("POST", "/api/quit", {});
    if (!r.ok) {
      showError(r.error, "Quit");
      return;
    }
    document.querySelectorAll("button, input, select, textarea").forEach((el) => (el.disabled = true));
    $("stopped").hidden = false;
  });

  model.updateGutter();
  data.updateGutter();
  refreshFiles();
})();
