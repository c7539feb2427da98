// One run of the WebAssembly engine from JavaScript: the page's worker and
// the tests under Node both call peakriskRunEngine, so that what the tests
// prove is what the page runs.
//
// engine: an instance of the module (peakriskEngine()); input: the text of
// a card or a site file, or its bytes; options: seed (a whole number, as
// --seed), html, json, realizations (file names, as those options), name
// (the input's name, as messages and the record give it; a name ending in
// ".toml" is read as a site file). The result: status, console and
// diagnostics as the program prints them, files (name to text) and bytes
// (name to the file's exact bytes).
"use strict";

function peakriskCheckOptions(options) {
  const known = ["seed", "html", "json", "realizations", "name"];
  for (const key of Object.keys(options))
    if (!known.includes(key)) throw new TypeError("peakrisk.run: unknown option " + key);
  for (const key of ["html", "json", "realizations", "name"])
    if (options[key] !== undefined && typeof options[key] !== "string")
      throw new TypeError("peakrisk.run: option " + key + " must be a file name");
  const seed = options.seed;
  if (seed !== undefined && seed !== null) {
    const text = String(seed);
    if (!(typeof seed === "bigint" || Number.isSafeInteger(seed) ||
          (typeof seed === "string" && /^[+-]?[0-9]+$/.test(seed))))
      throw new RangeError("the value of --seed must be a whole number");
    return text;
  }
  return "";
}

function peakriskRunEngine(engine, input, options) {
  options = options || {};
  const seed = peakriskCheckOptions(options);
  const encoder = new TextEncoder();
  const bytes = typeof input === "string" ? encoder.encode(input) : new Uint8Array(input);
  const strings = [options.name || "input", seed, options.html || "", options.json || "",
                   options.realizations || ""];
  const blocks = [];
  const place = (data) => {
    const at = engine._malloc(data.length + 1);
    engine.HEAPU8.set(data, at);
    engine.HEAPU8[at + data.length] = 0;
    blocks.push(at);
    return at;
  };
  let result = 0;
  try {
    const at = place(bytes);
    const args = strings.map((s) => place(encoder.encode(s)));
    result = engine._peakrisk_web_run(at, bytes.length, ...args);
  } finally {
    for (const at of blocks) engine._free(at);
  }
  if (result === 0) throw new RangeError("the value of --seed must be a whole number");
  try {
    const decoder = new TextDecoder();
    const part = (i) => {
      const at = engine._peakrisk_web_part_data(result, i);
      return engine.HEAPU8.slice(at, at + engine._peakrisk_web_part_size(result, i));
    };
    const out = {
      status: engine._peakrisk_web_status(result),
      console: decoder.decode(part(0)),
      diagnostics: decoder.decode(part(1)),
      files: {},
      bytes: {},
    };
    for (let i = 2; i < engine._peakrisk_web_parts(result); ++i) {
      const at = engine._peakrisk_web_part_name(result, i);
      let end = at;
      while (engine.HEAPU8[end] !== 0) ++end;
      const name = decoder.decode(engine.HEAPU8.slice(at, end));
      out.bytes[name] = part(i);
      out.files[name] = decoder.decode(out.bytes[name]);
    }
    return out;
  } finally {
    engine._peakrisk_web_free(result);
  }
}

if (typeof module !== "undefined") module.exports = { peakriskRunEngine };
