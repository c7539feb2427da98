// The engine compiled to WebAssembly, under Node, through the calls the page
// makes (web/engine.js): the recorded cases byte for byte, every output of
// the bundled example as the native program writes it, a refused input with
// the program's message, and the options' checks; the run in steps, its
// batches finished by other instances of the module with their results
// taken out of order, with the bytes of the run in one call.
//
// node engine_test.js ENGINE_JS ENGINE_API_JS TEST_DATA_DIR PEAKRISK_EXE
"use strict";

const test = require("node:test");
const assert = require("node:assert");
const fs = require("node:fs");
const os = require("node:os");
const path = require("node:path");
const { execFileSync, spawnSync } = require("node:child_process");

const [engineJs, apiJs, dataDir, exe] = process.argv.slice(2);
const peakriskExe = path.resolve(exe);
const factory = require(path.resolve(engineJs));
const { peakriskRunEngine, peakriskBeginSteps, peakriskFinisher, peakriskRunInSteps } =
  require(path.resolve(apiJs));
const example = fs.readFileSync(path.join(dataDir, "../../examples/riverside.in"), "utf8");

// The cases of cases.txt, and each one's input as make_golden.sh writes it.
function goldenCases() {
  return fs.readFileSync(path.join(dataDir, "golden/cases.txt"), "utf8")
    .split("\n")
    .filter((l) => l.trim() !== "" && !l.startsWith("#"))
    .map((l) => {
      const [name, seed, batch, outer, inner, lo, hi] = l.trim().split(/\s+/);
      return { name, seed, batch, outer, inner, lo, hi };
    });
}

function caseInput(c) {
  const replace = { 2: "case.dr", 3: "case.pct", 4: "case.rpt", 5: `${c.outer} ${c.inner}`,
                    9: `${c.lo} ${c.hi}` };
  const lines = example.split("\n");
  if (lines[lines.length - 1] === "") lines.pop();
  return lines.map((line, i) => replace[i + 1] ?? line).join("\n") + "\n";
}

const recorded = (c, kind) => fs.readFileSync(path.join(dataDir, "golden", `${c.name}.${kind}`));

// An output without what differs between two runs of one seed: the times
// and the command line.
function timesAside(name, bytes) {
  const text = Buffer.from(bytes).toString("latin1");
  if (name.endsWith(".rpt")) return text.slice(text.indexOf(" Random Number Seed"));
  if (name.endsWith(".json")) return text.slice(0, text.lastIndexOf('"session"'));  // its last member
  if (name.endsWith(".html")) {
    const a = text.indexOf("<!-- session -->");
    const b = text.indexOf("<!-- /session -->");
    assert.ok(a >= 0 && b > a, `${name} has its session comments`);
    return text.slice(0, a) + text.slice(b);
  }
  return text;
}

// The native program on the same input in a fresh folder: status, console,
// diagnostics and every file it wrote.
function native(inputName, text, args) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), "peakrisk-web-"));
  try {
    fs.writeFileSync(path.join(dir, inputName), text);
    const batch = inputName.endsWith(".toml") ? [] : ["1"];  // a site file takes none
    const p = spawnSync(peakriskExe, [...args, inputName, ...batch], { cwd: dir });
    const files = {};
    for (const f of fs.readdirSync(dir))
      if (f !== inputName) files[f] = fs.readFileSync(path.join(dir, f));
    return { status: p.status, console: p.stdout.toString(), diagnostics: p.stderr.toString(),
             files };
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

const further = { html: "case.html", json: "case.json", realizations: "case.csv" };
const furtherArgs = ["--html", "case.html", "--json", "case.json", "--realizations", "case.csv"];

test("the recorded cases give the recorded bytes and the program's further outputs",
     async () => {
  const engine = await factory({});
  for (const c of goldenCases()) {
    if (c.batch === "0") continue;  // run() is batch mode
    const r = peakriskRunEngine(engine, caseInput(c), { seed: c.seed, name: "case.in", ...further });
    assert.strictEqual(r.status, 0, c.name + r.diagnostics);
    assert.strictEqual(r.diagnostics, recorded(c, "err").toString(), c.name);
    assert.strictEqual(r.console, recorded(c, "out").toString(), c.name);
    assert.deepStrictEqual(Object.keys(r.bytes).sort(),
                           ["case.csv", "case.dr", "case.html", "case.json", "case.pct",
                            "case.rpt"], c.name);
    assert.ok(Buffer.from(r.bytes["case.dr"]).equals(recorded(c, "dr")), c.name + " dr");
    assert.ok(Buffer.from(r.bytes["case.pct"]).equals(recorded(c, "pct")), c.name + " pct");
    assert.strictEqual(timesAside("case.rpt", r.bytes["case.rpt"]),
                       recorded(c, "rpt").toString("latin1"), c.name + " rpt");
    const p = native("case.in", caseInput(c), ["--seed", c.seed, ...furtherArgs]);
    assert.strictEqual(p.status, 0, c.name + p.diagnostics);
    for (const name of Object.keys(r.bytes))
      assert.strictEqual(timesAside(name, r.bytes[name]), timesAside(name, p.files[name]),
                         `${c.name} ${name}`);
  }
});

test("the bundled example as the page runs it: the program's bytes, progress told",
     async () => {
  const told = [];
  const engine = await factory({ onProgress: (done, total) => told.push([done, total]) });
  const options = { seed: 20261222, name: "riverside.in", html: "riverside.html",
                    json: "riverside.json", realizations: "riverside.csv" };
  const r = peakriskRunEngine(engine, example, options);
  const p = native("riverside.in", example, ["--seed", "20261222", "--html", "riverside.html",
                                             "--json", "riverside.json", "--realizations",
                                             "riverside.csv"]);
  assert.strictEqual(r.status, 0);
  assert.strictEqual(r.console, p.console);
  assert.strictEqual(r.diagnostics, p.diagnostics);
  assert.deepStrictEqual(Object.keys(r.bytes).sort(), Object.keys(p.files).sort());
  for (const name of ["riverside.dr", "riverside.pct", "riverside.csv"])
    assert.ok(Buffer.from(r.bytes[name]).equals(p.files[name]), name);
  for (const name of Object.keys(r.bytes))
    assert.strictEqual(timesAside(name, r.bytes[name]), timesAside(name, p.files[name]), name);
  assert.strictEqual(r.files["riverside.dr"], p.files["riverside.dr"].toString("utf8"));
  assert.deepStrictEqual(told.at(-1), [1000, 1000]);
  assert.ok(told.length >= 1000, "every realization told");

  // A second run on the same instance: nothing of the first is left over.
  const again = peakriskRunEngine(engine, example, options);
  assert.ok(Buffer.from(again.bytes["riverside.pct"]).equals(p.files["riverside.pct"]));
});

test("a site file with a family as the page runs it: the program's bytes", async () => {
  const engine = await factory({});
  const site = fs.readFileSync(path.join(dataDir, "../../examples/riverside.toml"), "utf8")
    .replace(/^tail_peaks = .*$/m, (line) => line + '\nfamily = "gev"')
    .replace(/^simulations = .*$/m, "simulations = 300")
    .replace(/^folder = .*$/m, "");  // the outputs beside it, as the console names them
  const r = peakriskRunEngine(engine, site, { seed: 11, name: "riverside.toml" });
  assert.strictEqual(r.status, 0, r.diagnostics);
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), "peakrisk-web-"));
  try {
    fs.writeFileSync(path.join(dir, "riverside.toml"), site);
    const p = spawnSync(peakriskExe, ["--seed", "11", "riverside.toml"], { cwd: dir });
    assert.strictEqual(p.status, 0, p.stderr.toString());
    assert.strictEqual(r.console, p.stdout.toString());
    const out = dir;
    assert.deepStrictEqual(Object.keys(r.bytes).sort(),
                           fs.readdirSync(out).filter((f) => f !== "riverside.toml").sort());
    for (const name of Object.keys(r.bytes))
      assert.strictEqual(timesAside(name, r.bytes[name]),
                         timesAside(name, fs.readFileSync(path.join(out, name))), name);
    assert.match(r.files["riverside.rpt"], /\n Family of the Peaks: +gev\n/);
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
});

test("refused inputs: the program's status, console and message, no files", async () => {
  const engine = await factory({});
  const cases = [
    ["n_outer below 501", example.replace("1000 1000", "500 1000")],
    ["a malformed peak", example.replace("104.0", "98,5")],
    ["an interval no draw reaches", example.replace("5.0 400.0", "1000 2000")],
    ["a title with spaces", example.replace("Sulphur_dioxide_Riverside_1987-2022",
                                            "Sulphur dioxide")],
  ];
  for (const [what, text] of cases) {
    const r = peakriskRunEngine(engine, text, { seed: 1, name: "riverside.in" });
    const p = native("riverside.in", text, ["--seed", "1"]);
    assert.strictEqual(r.status, 1, what);
    assert.strictEqual(r.status, p.status, what);
    assert.strictEqual(r.console, p.console, what);
    assert.strictEqual(r.diagnostics, p.diagnostics, what);
    assert.deepStrictEqual(r.files, {}, what);
  }
});

test("options: a seed that is not a whole number and unknown options are refused",
     async () => {
  const engine = await factory({});
  for (const seed of [1.5, "12a", "", NaN, "99999999999999999999"])
    assert.throws(() => peakriskRunEngine(engine, example, { seed }), RangeError, String(seed));
  assert.throws(() => peakriskRunEngine(engine, example, { threads: 2 }), TypeError);
  assert.throws(() => peakriskRunEngine(engine, example, { html: 3 }), TypeError);
  // As the command line takes them: a sign, and the seeds from -2^60 to
  // 2^60; beyond them, the command line's status and message.
  const small = example.replace("1000 1000", "501 11");
  for (const seed of ["+7", "-7", 7n, "1152921504606846976", "-1152921504606846976"])
    assert.strictEqual(peakriskRunEngine(engine, small, { seed }).status, 0, String(seed));
  // Seeds beyond the 32 bits of the module's calendar time give the
  // program's run all the same.
  for (const seed of ["5000000000", "-1152921504606846976"]) {
    const r = peakriskRunEngine(engine, small, { seed, name: "small.in" });
    const p = native("small.in", small, ["--seed", seed]);
    assert.strictEqual(r.console, p.console, seed);
    for (const name of ["riverside.dr", "riverside.pct"])
      assert.deepStrictEqual(Buffer.from(r.bytes[name]), p.files[name], `${seed} ${name}`);
    assert.strictEqual(timesAside("riverside.rpt", r.bytes["riverside.rpt"]),
                       timesAside("riverside.rpt", p.files["riverside.rpt"]), seed);
  }
  for (const seed of [2n ** 62n, "1152921504606846977"]) {
    const r = peakriskRunEngine(engine, small, { seed });
    assert.strictEqual(r.status, 1, String(seed));
    assert.match(r.diagnostics, new RegExp("--seed must be a whole number from -2\\^60 to " +
                                           "2\\^60 \\(.*\\), not " + String(seed)));
    assert.deepStrictEqual(r.files, {});
  }
});

// ---- The run in steps ----

// Further instances of the module, made once: each stands for a worker.
let pool = null;
async function instances(n) {
  pool = pool || await Promise.all([0, 1, 2, 3].map(() => factory({})));
  return pool.slice(0, n);
}

// A small seeded generator of the order in which results come back.
function lcg(seed) {
  let s = seed >>> 0;
  return () => (s = (Math.imul(s, 1664525) + 1013904223) >>> 0) / 2 ** 32;
}

// The run in steps as the page's drawing worker runs it: n finishers on
// other instances, each result held back a random number of turns of the
// event loop, and the drawing instance's own finisher; the run's result and
// the first realization of each batch of results in the order taken.
async function inSteps(engine, input, options, n, seed) {
  const random = lcg(seed);
  const later = (turns) => new Promise((resolve) => {
    const go = (i) => (i === 0 ? resolve() : setImmediate(() => go(i - 1)));
    go(turns);
  });
  const finishers = (await instances(n)).map((e) => peakriskFinisher(e, input, options));
  const local = peakriskFinisher(engine, input, options);
  const steps = peakriskBeginSteps(engine, input, options);
  const taken = [];
  const take = steps.take;
  steps.take = (results) => {
    taken.push(new Int32Array(results, 32, 1)[0]);  // after the header's eight words
    take(results);
  };
  try {
    const remote = finishers.map((f) => ({
      finish: async (draws) => {
        const results = f.finish(draws);
        await later(Math.floor(random() * 6));
        return results;
      },
    }));
    return { result: await peakriskRunInSteps(steps, remote, local), taken };
  } finally {
    for (const f of [...finishers, local]) f.free();
  }
}

// Two results the same: status, console, diagnostics, the files in one
// order, each byte for byte (the times of the run and its command line set
// aside in the three files that hold them).
function assertSameRun(got, want, what) {
  assert.strictEqual(got.status, want.status, what + got.diagnostics);
  assert.strictEqual(got.console, want.console, what);
  assert.strictEqual(got.diagnostics, want.diagnostics, what);
  assert.deepStrictEqual(Object.keys(got.bytes), Object.keys(want.bytes), what);
  for (const name of Object.keys(got.bytes))
    assert.strictEqual(timesAside(name, got.bytes[name]), timesAside(name, want.bytes[name]),
                       `${what} ${name}`);
}

const isSorted = (list) => list.every((v, i) => i === 0 || list[i - 1] < v);

test("in steps with 1, 2 and 4 finishers, results out of order: the recorded cases' bytes",
     async () => {
  const engine = await factory({});
  for (const c of goldenCases()) {
    if (c.batch === "0") continue;
    const input = caseInput(c);
    const options = { seed: c.seed, name: "case.in", ...further };
    const one = peakriskRunEngine(engine, input, options);
    for (const n of [1, 2, 4]) {
      const what = `${c.name} with ${n} finishers`;
      const { result, taken } = await inSteps(engine, input, options, n, n * 7 + 1);
      assertSameRun(result, one, what);
      assert.ok(!isSorted(taken), what + ": the results came back in order");
      assert.ok(Buffer.from(result.bytes["case.dr"]).equals(recorded(c, "dr")), what);
      assert.ok(Buffer.from(result.bytes["case.pct"]).equals(recorded(c, "pct")), what);
      assert.strictEqual(result.console, recorded(c, "out").toString(), what);
      assert.strictEqual(result.diagnostics, recorded(c, "err").toString(), what);
    }
  }
});

test("in steps: a site file with targets, a family and a precision drawn on to its cap " +
     "gives run()'s and the program's bytes", async () => {
  const engine = await factory({});
  const site = fs.readFileSync(path.join(dataDir, "../../examples/riverside.toml"), "utf8")
    .replace(/^tail_peaks = .*$/m, (line) => line + '\nfamily = "gev"')
    .replace(/^realizations = .*$/m,
             'realizations = "until precise"\nmax_realizations = 1700\n' +
             "targets = [1e-2, 3e-2]")
    .replace(/^simulations = .*$/m, "simulations = 200")
    .replace(/^folder = .*$/m, "");
  const options = { seed: 5, name: "riverside.toml" };
  const one = peakriskRunEngine(engine, site, options);
  assert.strictEqual(one.status, 0, one.diagnostics);
  // Drawn on past the first thousand, in more than one part, to the cap.
  assert.match(one.diagnostics, /drawing on to \d+\n/);
  assert.match(one.diagnostics, /not reached with 1700 realizations/);
  assert.match(one.files["riverside.csv"], /\n1700,/);
  const p = native("riverside.toml", site, ["--seed", "5"]);
  assert.strictEqual(p.status, 0, p.diagnostics);
  assert.strictEqual(one.console, p.console);
  assert.strictEqual(one.diagnostics, p.diagnostics);
  assert.deepStrictEqual(Object.keys(one.bytes).sort(), Object.keys(p.files).sort());
  for (const name of Object.keys(one.bytes))
    assert.strictEqual(timesAside(name, one.bytes[name]), timesAside(name, p.files[name]),
                       name);
  for (const n of [1, 2, 4]) {
    const { result, taken } = await inSteps(engine, site, options, n, n * 13 + 5);
    assertSameRun(result, one, `${n} finishers`);
    assert.ok(!isSorted(taken), `${n} finishers: the results came back in order`);
  }
});

test("in steps: a refused input ends as the run in one call ends, results not its own " +
     "end it, draws of another set-up are refused",
     async () => {
  const engine = await factory({});
  const refused = [example.replace("104.0", "98,5"), example.replace("5.0 400.0", "1000 2000")];
  for (const text of refused) {
    const steps = peakriskBeginSteps(engine, text, { seed: 1, name: "riverside.in" });
    assert.ok(steps.ended());
    assert.strictEqual(steps.draw(10), null);
    assertSameRun(steps.result(),
                  peakriskRunEngine(engine, text, { seed: 1, name: "riverside.in" }), "refused");
  }
  // Results that are not this run's end it with a message, no files.
  const steps = peakriskBeginSteps(engine, example, { seed: 1, name: "riverside.in" });
  const local = peakriskFinisher(engine, example, { seed: 1, name: "riverside.in" });
  const results = local.finish(steps.draw(3));
  steps.take(results);
  steps.take(results);  // a second time
  local.free();
  assert.ok(steps.ended());
  const r = steps.result();
  assert.strictEqual(r.status, 1);
  assert.match(r.diagnostics, /a batch of results that this run did not make/);
  assert.deepStrictEqual(r.files, {});
  // A finisher refuses draws of another set-up.
  const other = peakriskBeginSteps(engine, example.replace("1000 1000", "600 100"), { seed: 1 });
  const finisher = peakriskFinisher(engine, example, { seed: 1 });
  assert.throws(() => finisher.finish(other.draw(2)),
                /a batch of draws that this run did not make/);
  finisher.free();
  other.result();
});
