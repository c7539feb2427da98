// The page: the input (a form that writes a site file, or the text of a card
// or site file), the run in a worker through window.peakrisk.run, its
// progress, and the results or the engine's message beside what it names.
"use strict";

(() => {
  const $ = (id) => document.getElementById(id);

  // ---- Runs: window.peakrisk.run(inputText, options) ----

  const running = new Set();  // the stop functions of the runs under way
  const fileBytes = new WeakMap();  // result -> each file's exact bytes
  const workerUrl = URL.createObjectURL(
    new Blob([$("worker-source").textContent], { type: "text/javascript" }));

  const stopped = () => ({
    status: 130,
    console: "",
    diagnostics: "\npeakrisk: stopped; no output file was changed\n",
    files: {},
  });

  // As many workers as the processor has cores: one draws, and at least one
  // finishes.
  const mostWorkers = Math.max(1, (navigator.hardwareConcurrency || 2) - 1) + 1;

  function checkWorkers(workers) {
    if (!Number.isSafeInteger(workers) || workers < 1)
      throw new RangeError("peakrisk.run: workers must be a whole number from 1 up");
  }

  // Workers at rest between runs, each with its engine instantiated: a run
  // takes them before it starts new ones, so that only a first run waits
  // for the engine to load in each. One whose memory grew past keptMemory
  // for a large run is ended instead, and so is every worker of a run that
  // is stopped or fails.
  const resting = [];
  const keptMemory = 256 * 1024 * 1024;
  const takeWorker = () => resting.pop() || new Worker(workerUrl);

  // One run in workers; onProgress(done, total) a few times a second. One
  // worker runs the whole run; with more, the first draws the realizations
  // and sends them in batches, through a channel to each of the others,
  // which finish them and send back their results, both ways as
  // transferred ArrayBuffers. Stopping ends every worker: the engine is
  // left with nothing to undo.
  function startRun(input, options, onProgress) {
    const { onProgress: ignored, workers = mostWorkers, ...engineOptions } = options || {};
    try {
      checkWorkers(workers);
      peakriskCheckOptions(engineOptions);
    } catch (error) {
      return Promise.reject(error);
    }
    return new Promise((resolve, reject) => {
      const taken = [];
      const finish = (settle, value, memory) => {
        for (const w of taken) {
          w.onmessage = w.onerror = null;
          if (memory !== undefined && memory[taken.indexOf(w)] <= keptMemory &&
              resting.length < mostWorkers)
            resting.push(w);
          else
            w.terminate();
        }
        running.delete(stop);
        settle(value);
      };
      const stop = () => finish(resolve, stopped());
      running.add(stop);
      const failed = (event) => {
        event.preventDefault();
        finish(reject, new Error(event.message || "the engine's worker failed"));
      };
      const worker = takeWorker();
      taken.push(worker);
      const ports = [];
      for (let k = 1; k < workers; ++k) {
        const finisher = takeWorker();
        taken.push(finisher);
        finisher.onerror = failed;
        const channel = new MessageChannel();
        finisher.postMessage({ input, options: engineOptions, draws: channel.port2 },
                             [channel.port2]);
        ports.push(channel.port1);
      }
      worker.onmessage = ({ data }) => {
        if (data.type === "progress") {
          if (onProgress) onProgress(data.done, data.total);
        } else if (data.type === "result") {
          const { bytes, ...result } = data.result;
          fileBytes.set(result, bytes);
          finish(resolve, result, data.memory);
        } else {
          const ErrorType = data.name === "RangeError" ? RangeError
                          : data.name === "TypeError" ? TypeError : Error;
          finish(reject, new ErrorType(data.message));
        }
      };
      worker.onerror = failed;
      worker.postMessage({ input, options: engineOptions, finishers: ports }, ports);
    });
  }

  window.peakrisk = {
    // A Promise of {status, console, diagnostics, files}: files maps each
    // output's name to its text. options: seed, html, json, realizations as
    // the command line's options, name (the input's name; ".toml": a site
    // file), onProgress(done, total), workers (how many run it: 1, one
    // does it all; by default the Workers field's largest value).
    run(inputText, options) {
      return startRun(inputText, options, options && options.onProgress);
    },
    // Ends every run under way; each resolves with status 130.
    stop() {
      for (const stop of [...running]) stop();
    },
  };

  // ---- Numbers: what the form reads as one ----

  // A number in the form is one as a site file's reader takes it: TOML 1.0's
  // integers (decimal, 0x, 0o, 0b, "_" between digits, within 64 bits) and
  // floats (a digit each side of the point, no leading zero), finite. The
  // form writes it into the site file as typed, so the file reads back
  // exactly the number the field showed.
  const decimal = "[+-]?(?:0|[1-9](?:_?[0-9])*)";
  const digits = "[0-9](?:_?[0-9])*";
  const tomlInteger = new RegExp(
    `^(?:${decimal}|0x[0-9A-Fa-f](?:_?[0-9A-Fa-f])*|0o[0-7](?:_?[0-7])*|0b[01](?:_?[01])*)$`);
  const tomlFloat = new RegExp(`^${decimal}(?:\\.${digits})?(?:[eE][+-]?${digits})?$`);
  const tomlSpecial = /^[+-]?(?:inf|nan)$/;
  const isNumber = (t) => tomlInteger.test(t) || tomlFloat.test(t);
  const wholeValue = (t) => BigInt(t.replace(/_/g, ""));  // of a TOML integer
  const int64 = [-(2n ** 63n), 2n ** 63n - 1n];

  // Every numeric field of the page, by its name: list, the word for one of
  // its numbers in the reader's messages (a list holds one number a line);
  // whole, a whole number; units, a concentration (in the site's units);
  // words, a text the field takes besides a number.
  const numeric = {
    peaks: { label: "Yearly peaks", list: "peak", units: true },
    years: { label: "Years", list: "year", whole: true },
    tail_peaks: { label: "Tail peaks", whole: true },
    intercept: { label: "Intercept" },
    intercept_se: { label: "the intercept's standard error" },
    slope: { label: "Slope" },
    slope_se: { label: "the slope's standard error" },
    correlation: { label: "Correlation" },
    minimum: { label: "Minimum", units: true },
    maximum: { label: "Maximum", units: true },
    realizations: { label: "Realizations", whole: true, words: "until precise" },
    simulations: { label: "Simulations", whole: true },
    targets: { label: "Targets", list: "target" },
    seed: { label: "Seed", whole: true },
  };

  // What a refused text most likely meant, as a hint after the refusal.
  function hintFor(text, kind) {
    const minus = text.replace(/[\u2212\u2012\u2013]/g, "-");
    if (minus !== text && isNumber(minus)) return `; write the minus sign as -: ${minus}`;
    if (/^[+-]?[0-9]{1,3}(?:,[0-9]{3})+$/.test(text) && (kind.whole || /,.*,/.test(text)))
      return `; for thousands write ${text.replace(/,/g, "")}`;
    const point = text.replace(",", ".");
    if (!kind.whole && /^[^,]*,[^,]*$/.test(text) && isNumber(point)) {
      const thousands = /^[+-]?[0-9]{1,3},[0-9]{3}$/.test(text);
      return `; for a decimal comma write ${point}` +
             (thousands ? `, for thousands ${text.replace(",", "")}` : "");
    }
    const words = text.split(/[\s,;]+/).filter((t) => t !== "");
    if (words.length > 1 && words.every(isNumber))
      return kind.list ? ": give one number a line" : ": give one number";
    const lead = text.match(/^[+-]?[0-9][0-9_.eE+-]*/);
    if (lead && isNumber(lead[0]) && /^\s*[^\s0-9,;]/.test(text.slice(lead[0].length)))
      return ": give the number alone" + (kind.units ? " (the units go in Units)" : "");
    return "";
  }

  // Why the text of one number is refused, or "" when it is a number the
  // field takes.
  function refusalOf(text, kind) {
    if (kind.words && text === kind.words) return "";
    const shown = JSON.stringify(text.length > 40 ? text.slice(0, 39) + "\u2026" : text);
    const what = kind.whole ? (kind.words ? `a whole number or ${kind.words}` : "a whole number")
                            : "a number";
    if (tomlInteger.test(text)) {
      const v = wholeValue(text);
      if (v >= int64[0] && v <= int64[1]) return "";
      return `${shown} lies outside the whole numbers of a site file, ${int64[0]} to ` +
             `${int64[1]}` +
             (kind.whole ? "" : `: write it with an exponent, as ${Number(v).toExponential()}`);
    }
    if (tomlFloat.test(text)) {
      const v = Number(text.replace(/_/g, ""));
      if (!Number.isFinite(v)) return `${shown} is out of range: no number is larger than 1.8e308`;
      if (!kind.whole) return "";
      return `${shown} is not ${what}` +
             (Number.isSafeInteger(v) ? `: write ${v}` : "");
    }
    if (tomlSpecial.test(text)) return `${shown} is not a finite number`;
    return `${shown} is not ${what}` + hintFor(text, kind);
  }

  // The numbers of a field, each with its line (from 1), and its first
  // refusal, if any ("Line 3: ..." in a field of one number a line).
  function numbersOf(name) {
    const kind = numeric[name];
    const lines = element(name).value.split("\n");
    const numbers = [];
    for (let i = 0; i < lines.length; ++i) {
      const text = lines[i].trim();
      if (text === "") continue;
      const refusal = refusalOf(text, kind);
      if (refusal) return { numbers, refusal: (kind.list ? `Line ${i + 1}: ` : "") + refusal,
                            line: i + 1 };
      numbers.push({ text, line: i + 1 });
    }
    return { numbers, refusal: "", line: 0 };
  }

  // ---- The site form ----

  const form = $("site-form");
  const field = (name) => form.elements[name];
  const element = (name) => (name === "seed" ? $("seed") : field(name));
  const keyOf = (name) => element(name).dataset.key;
  const quote = (s) => JSON.stringify(s);
  const nameOfKey = (key) => {
    const e = document.querySelector(`[data-key="${key}"]`);
    return e ? e.name : null;
  };

  // The site file of the form: its text, the form key each line (from 1)
  // holds, and the numbers of each field with their lines. A refused
  // number is written quoted, so that the file shown stays a TOML file.
  function siteFile() {
    const lines = [];
    const keys = [null];
    const numbers = {};
    const put = (line, key) => {
      lines.push(line);
      keys.push(key || null);
    };
    const tomlValue = (name, text) =>
      refusalOf(text, numeric[name]) === "" && text !== numeric[name].words ? text
                                                                              : quote(text);
    const valuesOf = (name) => {
      const values = element(name).value.split("\n").map((t) => t.trim()).filter((t) => t);
      numbers[name] = numbersOf(name).numbers;
      return values.map((t) => tomlValue(name, t));
    };
    const scalar = (name) => {
      const v = element(name).value.trim();
      if (v !== "") put(`${name} = ${numeric[name] ? tomlValue(name, v) : quote(v)}`, keyOf(name));
    };
    scalar("title");
    scalar("units");
    put("");
    put("[record]");
    // An array over lines of six values.
    const array = (name, values) => {
      const key = keyOf(name);
      const rows = [];
      for (let i = 0; i < values.length; i += 6) rows.push(values.slice(i, i + 6).join(", "));
      if (rows.length <= 1) return put(`${name} = [${rows.join("")}]`, key);
      put(`${name} = [`, key);
      rows.forEach((row, i) => put(`  ${row}${i + 1 < rows.length ? "," : ""}`, key));
      put("]", key);
    };
    array("peaks", valuesOf("peaks"));
    const years = valuesOf("years");
    if (years.length > 0) array("years", years);
    scalar("tail_peaks");
    put("");
    put("[dose_response]");
    for (const k of ["intercept", "intercept_se", "slope", "slope_se", "correlation"]) scalar(k);
    put("");
    put("[allowed]");
    scalar("minimum");
    scalar("maximum");
    put("");
    put("[run]");
    for (const k of ["realizations", "simulations", "seed"]) scalar(k);
    const targets = valuesOf("targets");
    if (targets.length > 0) put(`targets = [${targets.join(", ")}]`, keyOf("targets"));
    return { text: lines.join("\n") + "\n", keys, numbers };
  }

  function showSiteText() {
    const text = siteFile().text;
    $("site-text").textContent = text;
    setGutter($("site-gutter"), text, 0);
  }

  function siteName() {
    const name = field("file").value.trim() || "site.toml";
    return name.endsWith(".toml") ? name : name + ".toml";
  }

  // The file name a title gives: its letters and digits in lower case, each
  // run of anything else one hyphen ("Oz 8" gives oz-8.toml), accents
  // dropped.
  function nameOfTitle(title) {
    const stem = title.normalize("NFKD").replace(/\p{M}/gu, "").toLowerCase()
      .replace(/[^\p{L}\p{N}]+/gu, "-").slice(0, 60).replace(/^-+|-+$/g, "");
    return (stem || "site") + ".toml";
  }
  let nameFollowsTitle = true;  // until the file name is edited
  field("title").addEventListener("input", () => {
    if (nameFollowsTitle) field("file").value = nameOfTitle(field("title").value);
  });
  field("file").addEventListener("input", () => {
    nameFollowsTitle = field("file").value.trim() === "";
  });

  // How many lines that are not blank a list holds, beside it.
  function showCounts() {
    for (const e of document.querySelectorAll("[data-count-for]")) {
      const n = element(e.dataset.countFor).value.split("\n").filter((t) => t.trim()).length;
      e.textContent = `(${n} ${numeric[e.dataset.countFor].list}${n === 1 ? "" : "s"})`;
    }
  }

  // ---- The text input ----

  const textArea = $("input-text");

  function setGutter(gutter, text, markedLine) {
    const count = Math.max(1, text.split("\n").length - (text.endsWith("\n") ? 1 : 0));
    gutter.replaceChildren();
    for (let i = 1; i <= count; ++i) {
      const line = document.createElement("span");
      line.textContent = String(i);
      if (i === markedLine) line.className = "marked";
      gutter.append(line, "\n");
    }
  }

  const refreshTextGutter = (marked) => setGutter($("text-gutter"), textArea.value, marked);
  textArea.addEventListener("input", () => refreshTextGutter(0));
  textArea.addEventListener("scroll", () => {
    $("text-gutter").scrollTop = textArea.scrollTop;
  });

  function takeFile(file) {
    file.text().then((text) => {
      textArea.value = text;
      $("text-name").value = file.name;
      refreshTextGutter(0);
      selectTab("text");
    });
  }
  $("file-input").addEventListener("change", (e) => {
    if (e.target.files.length > 0) takeFile(e.target.files[0]);
  });
  const drop = $("drop-zone");
  drop.addEventListener("dragover", (e) => {
    e.preventDefault();
    drop.classList.add("over");
  });
  drop.addEventListener("dragleave", () => drop.classList.remove("over"));
  drop.addEventListener("drop", (e) => {
    e.preventDefault();
    drop.classList.remove("over");
    if (e.dataTransfer.files.length > 0) takeFile(e.dataTransfer.files[0]);
  });

  // ---- Tabs and the bundled example ----

  let tab = "form";
  function selectTab(which) {
    tab = which;
    $("tab-form").setAttribute("aria-selected", String(which === "form"));
    $("tab-text").setAttribute("aria-selected", String(which === "text"));
    $("panel-form").hidden = which !== "form";
    $("panel-text").hidden = which !== "text";
  }
  $("tab-form").addEventListener("click", () => selectTab("form"));
  $("tab-text").addEventListener("click", () => selectTab("text"));

  const exampleCard = $("example-card").textContent;

  // The card into the text input, and its items into the form, with the
  // units and years of its record; the tab stays.
  function loadExample() {
    textArea.value = exampleCard;
    $("text-name").value = "riverside.in";
    refreshTextGutter(0);
    const items = exampleCard.split(/\s+/).filter((t) => t !== "");
    const set = (name, v) => {
      field(name).value = v;
    };
    set("file", "riverside.toml");
    nameFollowsTitle = true;
    set("title", items[0].replace(/_/g, " "));
    set("units", "ppb");
    set("peaks", items.slice(13, 49).join("\n"));
    set("years", Array.from({ length: 36 }, (_, i) => 1987 + i).join("\n"));
    set("tail_peaks", "");
    set("realizations", items[4]);
    set("simulations", items[5]);
    set("intercept", items[6]);
    set("intercept_se", items[7]);
    set("slope", items[8]);
    set("slope_se", items[9]);
    set("correlation", items[10]);
    set("minimum", items[11]);
    set("maximum", items[12]);
    set("targets", "");
    showSiteText();
    showCounts();
    clearMessages();
  }
  $("load-example").addEventListener("click", loadExample);

  // ---- Messages beside what they name ----

  const errorOf = (name) => document.querySelector(`.error[data-for="${keyOf(name)}"]`);

  function clearMessages() {
    for (const e of document.querySelectorAll(".error")) e.textContent = "";
    for (const e of document.querySelectorAll("[aria-invalid]")) e.removeAttribute("aria-invalid");
    refreshTextGutter(0);
    setGutter($("site-gutter"), $("site-text").textContent, 0);
  }

  // A message beside a field, which is marked (""; the mark goes); line: the
  // field's line it names, selected when the field takes the focus.
  function markField(name, message, line) {
    errorOf(name).textContent = message;
    if (message) element(name).setAttribute("aria-invalid", "true");
    else element(name).removeAttribute("aria-invalid");
    element(name).dataset.line = String(line || 0);
  }

  function focusField(name) {
    const e = element(name);
    e.focus();
    const line = Number(e.dataset.line);
    if (line > 0 && e.tagName === "TEXTAREA") selectLine(e, line);
  }

  // The line selected and scrolled to, two lines below the top.
  function selectLine(area, line) {
    const lines = area.value.split("\n");
    const at = lines.slice(0, line - 1).join("\n").length + (line > 1 ? 1 : 0);
    area.setSelectionRange(at, at + lines[line - 1].length);
    area.scrollTop = Math.max(0, (line - 3) * parseFloat(getComputedStyle(area).lineHeight));
  }

  // A field's numbers checked: its message shown or cleared. The names of
  // the fields refused.
  function checkFields(names) {
    const refused = [];
    for (const name of names) {
      const { refusal, line } = numbersOf(name);
      markField(name, refusal, line);
      if (refusal) refused.push(name);
    }
    return refused;
  }

  // The fields are checked when Run is pressed (not when one is left: a
  // message appearing then would move the button under the pointer), and a
  // refused field again as it is typed into, so that its message goes once
  // it is mended.
  for (const name of Object.keys(numeric)) {
    element(name).addEventListener("input", () => {
      if (element(name).hasAttribute("aria-invalid")) checkFields([name]);
    });
  }
  form.addEventListener("input", () => {
    showSiteText();
    showCounts();
  });
  $("seed").addEventListener("input", showSiteText);

  // The engine's message: the lines between the heading of a failure and
  // "no output file was changed" (or what the run wrote, when it has no
  // such heading).
  function messageOf(diagnostics) {
    const lines = diagnostics.split("\n");
    const start = lines.findIndex((l) => l.endsWith("run-time error..."));
    const end = lines.indexOf("no output file was changed");
    const body = start >= 0 ? lines.slice(start + 1, end > start ? end : undefined) : lines;
    return body.filter((l) => l !== "" && !l.startsWith("...now exiting")).join("\n");
  }

  // The line of a card that holds its n-th item (from 1), or 0.
  function lineOfItem(text, n) {
    const re = /\S+/g;
    let match;
    for (let k = 1; (match = re.exec(text)) !== null; ++k)
      if (k === n) return text.slice(0, match.index).split("\n").length;
    return 0;
  }

  // Where a message about a text points: the line of its file (a site
  // file's "name:L:C: ", a card's "input item N", the first named), or 0.
  function lineOf(message, text) {
    const site = message.match(/:(\d+):\d+: /) || message.match(/\bline (\d+)/);
    if (site) return Number(site[1]);
    const item = message.match(/input items? (\d+)/);
    return item ? lineOfItem(text, Number(item[1])) : 0;
  }

  // A message of the engine about the form's site file, taken apart: the
  // field it names (null when none), that field's line it names (0 for
  // none) and the text after the file's place, which the user never sees
  // as a file of its own. A missing key is that key's field; otherwise the
  // field whose key the pointed-at line holds; a list's "peak 8" is the
  // line of its eighth number.
  function formPlace(message, input) {
    let body = message;
    let line = 0;
    if (message.startsWith(input.name + ":")) {
      const at = message.slice(input.name.length).match(/^:(?:(\d+):\d+:)? /);
      if (at) {
        line = Number(at[1] || 0);
        body = message.slice(input.name.length + at[0].length);
      }
    }
    const missing = body.match(/^missing key "(\w+)"(?: in \[(\w+)\])?/);
    const key = missing ? (missing[2] ? `${missing[2]}.${missing[1]}` : missing[1])
                        : input.site.keys[line];
    const name = key ? nameOfKey(key) : null;
    let fieldLine = 0;
    const kind = name && numeric[name];
    if (kind && kind.list) {
      const item = body.match(new RegExp(`\\b${kind.list} (\\d+)\\b`));
      const number = item && input.site.numbers[name][Number(item[1]) - 1];
      if (number) fieldLine = number.line;
    }
    return { name, fieldLine, body, line };
  }

  function showFailure(message, input) {
    if (input.fromForm) {
      const place = formPlace(message, input);
      if (place.name) {
        markField(place.name, (place.fieldLine ? `Line ${place.fieldLine}: ` : "") + place.body,
                  place.fieldLine);
        focusField(place.name);
        return;
      }
      setGutter($("site-gutter"), input.text, place.line);
      $("input-error").textContent =
        place.line > 0 ? `Line ${place.line} of the site file: ${place.body}` : place.body;
      return;
    }
    if (/--seed\b/.test(message)) {
      markField("seed", message, 0);
      return;
    }
    // A site file's message names its place itself: the message as it is,
    // with its line marked.
    const line = lineOf(message, input.text);
    const placed = message.startsWith(input.name + ":");
    refreshTextGutter(line);
    $("input-error").textContent = line > 0 && !placed ? `Line ${line}: ${message}` : message;
    if (line > 0) {
      textArea.focus();
      selectLine(textArea, line);
    }
  }

  // A successful form run's notes, each at its field's name in place of a
  // place in the site file.
  function formNotes(diagnostics, input) {
    return diagnostics.split("\n").map((l) => {
      if (!l.startsWith(input.name + ":")) return l;
      const place = formPlace(l, input);
      return place.name ? `${numeric[place.name] ? numeric[place.name].label
                                                  : place.name}: ${place.body}` : place.body;
    }).join("\n");
  }

  // ---- Running from the page ----

  const runButton = $("run");
  const stopButton = $("stop");
  const progress = $("progress");
  const progressText = $("progress-text");

  const stem = (name) => name.replace(/^.*\//, "").replace(/\.[^.]*$/, "") || "peakrisk";

  // The input of a run, or null when a field holds what is not a number
  // (each such field then marked, with its message beside it).
  function currentInput() {
    if (tab === "form") {
      const refused = checkFields(Object.keys(numeric));
      showSiteText();
      if (refused.length > 0) {
        const labels = refused.map((n) => numeric[n].label);
        const named = labels.length === 1 ? labels[0]
          : labels.slice(0, -1).join(", ") + " and " + labels[labels.length - 1];
        $("input-error").textContent =
          `Not run: ${named} ${labels.length === 1 ? "holds" : "hold"} what the form cannot ` +
          "read as a number (the message is beside the field)";
        focusField(refused[0]);
        return null;
      }
      const site = siteFile();
      return { text: site.text, name: siteName(), fromForm: true, site };
    }
    const { refusal } = numbersOf("seed");
    if (refusal) {
      markField("seed", refusal, 0);
      $("input-error").textContent = "Not run: the Seed is not a whole number";
      return null;
    }
    const name = $("text-name").value.trim() || "input.in";
    return { text: textArea.value, name, fromForm: false };
  }

  function seconds(s) {
    if (s < 1) return "under a second";
    if (s < 90) return `about ${Math.round(s)} s`;
    return `about ${Math.round(s / 60)} min`;
  }

  function showProgress(done, total, since) {
    progress.max = total;
    progress.value = done;
    const elapsed = (performance.now() - since) / 1000;
    const left = done > 0 ? (elapsed / done) * (total - done) : NaN;
    progressText.textContent = `${done} of ${total} realizations` +
      (done > 0 && done < total ? `, ${seconds(left)} left` : "");
  }

  function download(name, bytes) {
    const a = document.createElement("a");
    a.href = URL.createObjectURL(new Blob([bytes], { type: "application/octet-stream" }));
    a.download = name;
    a.textContent = name;
    a.className = "download";
    return a;
  }

  function showResults(result, input) {
    const bytes = fileBytes.get(result);
    const list = $("downloads");
    list.replaceChildren();
    for (const name of Object.keys(result.files)) list.append(download(name, bytes[name]));
    if (input.name.endsWith(".toml"))  // the site file the run read
      list.append(download(input.name, new TextEncoder().encode(input.text)));
    const html = Object.keys(result.files).find((n) => n.endsWith(".html"));
    const report = $("report");
    if (html) report.srcdoc = result.files[html];
    report.hidden = !html;
    $("console").textContent = result.console;
    const notes = result.diagnostics.trim();  // a successful run's notes
    $("notes").textContent = input.fromForm ? formNotes(notes, input) : notes;
    $("notes").hidden = notes === "";
    $("results").hidden = false;
  }

  // The Workers field: every core by default.
  const workersField = $("workers");
  workersField.max = String(mostWorkers);
  workersField.value = String(mostWorkers);
  $("workers-rule").textContent =
    `up to ${mostWorkers} here: one draws the realizations, the others finish them; ` +
    "1: one does it all";
  const workersText = (n) => `${n} worker${n === 1 ? "" : "s"}`;

  // The workers asked for, or 0 with the message beside the field.
  function workersAsked() {
    const text = workersField.value.trim();
    const n = /^[0-9]+$/.test(text) ? Number(text) : 0;
    if (n >= 1 && n <= mostWorkers) return n;
    document.querySelector('.error[data-for="workers"]').textContent =
      `Workers: ${JSON.stringify(text)} is not a whole number from 1 to ${mostWorkers}`;
    workersField.setAttribute("aria-invalid", "true");
    return 0;
  }

  async function runFromPage() {
    clearMessages();
    $("results").hidden = true;
    const workers = workersAsked();
    const input = workers > 0 ? currentInput() : null;
    if (!input) {
      progressText.textContent = "";
      return;
    }
    const options = { name: input.name };
    // The form writes the seed into its site file, whose run then repeats
    // from that file alone; a text is given it as --seed.
    const seed = $("seed").value.trim();
    if (seed !== "" && !input.fromForm) options.seed = wholeValue(seed).toString();
    if (!input.fromForm) {  // a card names only the three files
      const s = stem(input.name);
      Object.assign(options, { html: s + ".html", json: s + ".json", realizations: s + ".csv" });
    }
    runButton.disabled = true;
    stopButton.disabled = false;
    progress.value = 0;
    progressText.textContent = "starting";
    $("workers-ran").textContent = workersText(workers);
    const since = performance.now();
    try {
      const result = await window.peakrisk.run(input.text, {
        ...options,
        workers,
        onProgress: (done, total) => showProgress(done, total, since),
      });
      if (result.status === 0) {
        progressText.textContent = "done";
        showResults(result, input);
      } else if (result.status === 130) {
        progressText.textContent = "stopped: no output was made";
      } else {
        progressText.textContent = "the run failed";
        showFailure(messageOf(result.diagnostics), input);
      }
    } catch (error) {
      progressText.textContent = "";
      if (/--seed\b/.test(error.message)) markField("seed", error.message, 0);
      else $("input-error").textContent = error.message;
    } finally {
      runButton.disabled = false;
      stopButton.disabled = true;
    }
  }

  runButton.addEventListener("click", runFromPage);
  stopButton.addEventListener("click", () => window.peakrisk.stop());

  // A first visit opens on the form, filled with the bundled example.
  loadExample();
  selectTab("form");
})();
