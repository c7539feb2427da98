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

  // One run in a worker of its own; onProgress(done, total) a few times a
  // second. Stopping ends the worker: the engine is left with nothing to undo.
  function startRun(input, options, onProgress) {
    const { onProgress: ignored, ...engineOptions } = options || {};
    try {
      peakriskCheckOptions(engineOptions);
    } catch (error) {
      return Promise.reject(error);
    }
    return new Promise((resolve, reject) => {
      const worker = new Worker(workerUrl);
      const finish = (settle, value) => {
        worker.terminate();
        running.delete(stop);
        settle(value);
      };
      const stop = () => finish(resolve, stopped());
      running.add(stop);
      worker.onmessage = ({ data }) => {
        if (data.type === "progress") {
          if (onProgress) onProgress(data.done, data.total);
        } else if (data.type === "result") {
          const { bytes, ...result } = data.result;
          fileBytes.set(result, bytes);
          finish(resolve, result);
        } else {
          const ErrorType = data.name === "RangeError" ? RangeError
                          : data.name === "TypeError" ? TypeError : Error;
          finish(reject, new ErrorType(data.message));
        }
      };
      worker.onerror = (event) => {
        event.preventDefault();
        finish(reject, new Error(event.message || "the engine's worker failed"));
      };
      worker.postMessage({ input, options: engineOptions });
    });
  }

  window.peakrisk = {
    // A Promise of {status, console, diagnostics, files}: files maps each
    // output's name to its text. options: seed, html, json, realizations as
    // the command line's options, name (the input's name; ".toml": a site
    // file), onProgress(done, total).
    run(inputText, options) {
      return startRun(inputText, options, options && options.onProgress);
    },
    // Ends every run under way; each resolves with status 130.
    stop() {
      for (const stop of [...running]) stop();
    },
  };

  // ---- The site form ----

  const form = $("site-form");
  const field = (name) => form.elements[name];
  let siteLines = [];  // the site file's line (from 1) -> the form key it holds

  // A value as TOML takes it: a number as typed, anything else quoted, so
  // that the engine names what is wrong with it.
  const tomlNumber = /^[+-]?(\d+(\.\d+)?([eE][+-]?\d+)?|inf|nan)$/;
  const quote = (s) => JSON.stringify(s);
  const value = (s) => (tomlNumber.test(s) ? s : quote(s));
  const list = (s) => s.split(/[\s,;]+/).filter((t) => t !== "");

  function siteText() {
    const lines = [];
    const keys = [];
    const put = (line, key) => {
      lines.push(line);
      keys.push(key || null);
    };
    const scalar = (table, name, key, isText) => {
      const v = field(name).value.trim();
      if (v !== "") put(`${key} = ${isText ? quote(v) : value(v)}`, table + key);
    };
    scalar("", "title", "title", true);
    scalar("", "units", "units", true);
    put("");
    put("[record]");
    // An array over lines of eight values.
    const array = (name, key, values) => {
      const rows = [];
      for (let i = 0; i < values.length; i += 8) rows.push(values.slice(i, i + 8).join(", "));
      if (rows.length <= 1) return put(`${name} = [${rows.join("")}]`, key);
      put(`${name} = [`, key);
      rows.forEach((row, i) => put(`  ${row}${i + 1 < rows.length ? "," : ""}`, key));
      put("]", key);
    };
    array("peaks", "record.peaks", list(field("peaks").value).map(value));
    const years = list(field("years").value);
    if (years.length > 0) array("years", "record.years", years.map(value));
    scalar("record.", "tail_peaks", "tail_peaks");
    put("");
    put("[dose_response]");
    for (const k of ["intercept", "intercept_se", "slope", "slope_se", "correlation"])
      scalar("dose_response.", k, k);
    put("");
    put("[allowed]");
    scalar("allowed.", "minimum", "minimum");
    scalar("allowed.", "maximum", "maximum");
    put("");
    put("[run]");
        for (const k of ["realizations", "simulations", "seed"]) scalar("run.", k, k);
    const targets = list(field("targets").value);
    if (targets.length > 0) put(`targets = [${targets.map(value).join(", ")}]`, "run.targets");
    siteLines = [null, ...keys];
    return lines.join("\n") + "\n";
  }

  function showSiteText() {
    const text = siteText();
    $("site-text").textContent = text;
    setGutter($("site-gutter"), text, 0);
  }

  function siteName() {
    const name = field("file").value.trim() || "site.toml";
    return name.endsWith(".toml") ? name : name + ".toml";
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
  // units and years of its record.
  function loadExample() {
    textArea.value = exampleCard;
    $("text-name").value = "riverside.in";
    refreshTextGutter(0);
    const items = exampleCard.split(/\s+/).filter((t) => t !== "");
    const set = (name, v) => {
      field(name).value = v;
    };
    set("file", "riverside.toml");
    set("title", items[0].replace(/_/g, " "));
    set("units", "ppb");
    set("peaks", items.slice(13, 49).join("\n"));
    set("years", Array.from({ length: 36 }, (_, i) => 1987 + i).join(" "));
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
    set("seed", "");
    set("targets", "");
    showSiteText();
    clearMessages();
    selectTab("text");
  }
  $("load-example").addEventListener("click", loadExample);
  form.addEventListener("input", showSiteText);

  // ---- Messages beside what they name ----

  function clearMessages() {
    for (const e of document.querySelectorAll(".error")) e.textContent = "";
    for (const e of form.querySelectorAll("[aria-invalid]")) e.removeAttribute("aria-invalid");
    refreshTextGutter(0);
    setGutter($("site-gutter"), $("site-text").textContent, 0);
  }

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

  // Where a message points: the line of its file (a site file's "line L" or
  // ":L:C", a card's "input item N", the first named), or 0.
  function lineOf(message, text) {
    const site = message.match(/:(\d+):\d+/) || message.match(/\bline (\d+)/);
    if (site) return Number(site[1]);
    const item = message.match(/input items? (\d+)/);
    return item ? lineOfItem(text, Number(item[1])) : 0;
  }

  function showFailure(message, input) {
    const line = lineOf(message, input.text);
    if (input.fromForm) {
      let key = siteLines[line] || null;
      if (!key) {  // a key named in the message: "slope" in [dose_response]
        const table = message.match(/\[(\w+)\]/);
        const name = message.match(/"(\w+)"/) || message.match(/\bkey (\w+)/);
        if (name) key = (table ? table[1] + "." : "") + name[1];
      }
      const where = key && document.querySelector(`.error[data-for="${key}"]`);
      setGutter($("site-gutter"), input.text, line);
      if (where) {
        where.textContent = message;
        form.querySelector(`[data-key="${key}"]`).setAttribute("aria-invalid", "true");
        return;
      }
      $("input-error").textContent = line > 0 ? `Line ${line} of the site file: ${message}`
                                              : message;
      return;
    }
    refreshTextGutter(line);
    $("input-error").textContent = line > 0 ? `Line ${line}: ${message}` : message;
    if (line > 0) {
      const lines = textArea.value.split("\n");
      const at = lines.slice(0, line - 1).join("\n").length + (line > 1 ? 1 : 0);
      textArea.setSelectionRange(at, at + lines[line - 1].length);
      textArea.focus();
    }
  }

  // ---- Running from the page ----

  const runButton = $("run");
  const stopButton = $("stop");
  const progress = $("progress");
  const progressText = $("progress-text");

  const stem = (name) => name.replace(/^.*\//, "").replace(/\.[^.]*$/, "") || "peakrisk";

  function currentInput() {
    if (tab === "form") {
      const text = siteText();
      showSiteText();
      return { text, name: siteName(), fromForm: true };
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
    $("notes").textContent = result.diagnostics.trim();  // a successful run's notes
    $("notes").hidden = result.diagnostics.trim() === "";
    $("results").hidden = false;
  }

  async function runFromPage() {
    clearMessages();
    $("results").hidden = true;
    const input = currentInput();
    const options = { name: input.name };
    const seed = $("seed").value.trim();
    if (seed !== "") options.seed = seed;
    if (!input.fromForm) {  // a card names only the three files
      const s = stem(input.name);
      Object.assign(options, { html: s + ".html", json: s + ".json", realizations: s + ".csv" });
    }
    runButton.disabled = true;
    stopButton.disabled = false;
    progress.value = 0;
    progressText.textContent = "starting";
    const since = performance.now();
    try {
      const result = await window.peakrisk.run(input.text, {
        ...options,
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
      $("input-error").textContent = error.message;
    } finally {
      runButton.disabled = false;
      stopButton.disabled = true;
    }
  }

  runButton.addEventListener("click", runFromPage);
  stopButton.addEventListener("click", () => window.peakrisk.stop());

  loadExample();
})();
