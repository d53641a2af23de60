// What the SDK client tests share: reading their named arguments, counting failed checks and
// the text of a tool result.

// The values of `--name value` pairs for the given names; every one is required.
export function parseArgs(argv, names) {
  const args = {};
  for (let i = 0; i < argv.length; i++) {
    const name = argv[i].startsWith("--") ? argv[i].slice(2) : null;
    if (!names.includes(name)) throw new Error("unknown argument " + argv[i]);
    args[name] = argv[++i];
  }
  for (const k of names) if (!args[k]) throw new Error("missing --" + k);
  return args;
}

export let failures = 0;
export function check(cond, message, detail = "") {
  if (!cond) {
    failures++;
    console.error("FAILED " + message + (detail ? ": " + detail : ""));
  }
}

export function textOf(result) {
  return result.content && result.content.length ? result.content[0].text : "";
}
