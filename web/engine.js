// The WebAssembly engine from JavaScript: the page's workers and the tests
// under Node call these functions, so that what the tests prove is what the
// page runs.
//
// engine: an instance of the module (peakriskEngine()); input: the text of
// a card or a site file, or its bytes; options: seed (a whole number, as
// --seed), html, json, realizations (file names, as those options), name
// (the input's name, as messages and the record give it; a name ending in
// ".toml" is read as a site file). A result: status, console and
// diagnostics as the program prints them, files (name to text) and bytes
// (name to the file's exact bytes).
//
// A run is one call on one instance (peakriskRunEngine), or a run in steps
// (peakriskRunInSteps): one instance draws the realizations in batches, in
// order, and finishers (peakriskFinisher: other instances, in other workers,
// given the same input and options) finish each batch, its ArrayBuffer
// transferred to them, into an ArrayBuffer of results, which come back in
// any order (the batch's buffer with them, to be drawn into again). The
// bytes are the same either way, for any number of finishers.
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

// fn (one of the module's functions that take a request) on the input and
// options, its strings placed in the module's memory for the call alone.
function peakriskCall(engine, fn, input, options) {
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
  let made = 0;
  try {
    const at = place(bytes);
    const args = strings.map((s) => place(encoder.encode(s)));
    made = fn(at, bytes.length, ...args);
  } finally {
    for (const at of blocks) engine._free(at);
  }
  if (made === 0) throw new RangeError("the value of --seed must be a whole number");
  return made;
}

// A copy of size bytes of the module's memory at `at`, in an ArrayBuffer
// of its own (which a message can transfer).
function peakriskCopy(engine, at, size) {
  return engine.HEAPU8.slice(at, at + size).buffer;
}

// Places a buffer (an ArrayBuffer, or a Uint8Array over part of one) in the
// module's memory for fn(at, size).
function peakriskWith(engine, buffer, fn) {
  const data = ArrayBuffer.isView(buffer) ? buffer : new Uint8Array(buffer);
  const at = engine._malloc(Math.max(1, data.length));
  try {
    engine.HEAPU8.set(data, at);
    return fn(at, data.length);
  } finally {
    engine._free(at);
  }
}

function peakriskText(engine, at) {
  let end = at;
  while (engine.HEAPU8[end] !== 0) ++end;
  return new TextDecoder().decode(engine.HEAPU8.slice(at, end));
}

// The result the module holds at `result`, copied out.
function peakriskResultOf(engine, result) {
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
    const name = peakriskText(engine, engine._peakrisk_web_part_name(result, i));
    out.bytes[name] = part(i);
    out.files[name] = decoder.decode(out.bytes[name]);
  }
  return out;
}

// One run on this instance.
function peakriskRunEngine(engine, input, options) {
  const result = peakriskCall(engine, engine._peakrisk_web_run, input, options);
  try {
    return peakriskResultOf(engine, result);
  } finally {
    engine._peakrisk_web_free(result);
  }
}

// A run in steps on this instance, begun up to its loop: draw(count) gives
// the next batch of at most count realizations as a Uint8Array over an
// ArrayBuffer of its own (null: none until results come, or the run has
// ended), spare(buffer) gives back the buffer of a batch finished, for a
// later batch to be drawn into, take(results) takes a finisher's results,
// result() the run's once ended() (and frees it).
function peakriskBeginSteps(engine, input, options) {
  const steps = peakriskCall(engine, engine._peakrisk_web_begin, input, options);
  // A new buffer for each batch cost the page's drawing worker as much as
  // the drawing (measured: about 0.1 ms a batch of 200 kB, mostly the
  // allocation); a buffer given back is written again instead.
  const spares = [];
  return {
    realizations: engine._peakrisk_web_realizations(steps),
    simulations: engine._peakrisk_web_simulations(steps),
    draw(count) {
      if (engine._peakrisk_web_draw(steps, count) === 0) return null;
      const at = engine._peakrisk_web_draws_data(steps);
      const size = engine._peakrisk_web_draws_size(steps);
      const k = spares.findIndex((b) => b.byteLength >= size);
      if (k < 0) return new Uint8Array(peakriskCopy(engine, at, size));
      const draws = new Uint8Array(spares.splice(k, 1)[0], 0, size);
      draws.set(engine.HEAPU8.subarray(at, at + size));
      return draws;
    },
    spare(buffer) {
      if (buffer.byteLength > 0) spares.push(buffer);
    },
    take(results) {
      peakriskWith(engine, results, (at, size) => engine._peakrisk_web_take(steps, at, size));
    },
    ended: () => engine._peakrisk_web_ended(steps) === 1,
    result() {
      try {
        return peakriskResultOf(engine, engine._peakrisk_web_result(steps));
      } finally {
        engine._peakrisk_web_end(steps);
      }
    },
  };
}

// The finisher of a run's batches on this instance, from the run's input
// and options: finish(draws) gives the results (an Error for what it cannot
// finish, or when the input gives no run).
function peakriskFinisher(engine, input, options) {
  const finisher = peakriskCall(engine, engine._peakrisk_web_finisher, input, options);
  const failed = () =>
    new Error(peakriskText(engine, engine._peakrisk_web_failure(finisher)));
  return {
    finish(draws) {
      const ok = peakriskWith(engine, draws,
                              (at, size) => engine._peakrisk_web_finish(finisher, at, size));
      if (!ok) throw failed();
      return peakriskCopy(engine, engine._peakrisk_web_results_data(finisher),
                          engine._peakrisk_web_results_size(finisher));
    },
    free: () => engine._peakrisk_web_finisher_free(finisher),
  };
}

// The realizations of a batch: about 50000 simulations, and at least four
// batches a worker in the first part, so that the work shares out evenly.
function peakriskBatchSize(realizations, simulations, workers) {
  return Math.max(1, Math.min(Math.ceil(50000 / simulations),
                              Math.ceil(realizations / (4 * workers))));
}

// The next task of the event loop, after the messages already queued.
function peakriskNextTask() {
  return new Promise((resolve) => {
    const channel = new MessageChannel();
    channel.port1.onmessage = () => {
      channel.port1.close();
      resolve();
    };
    channel.port2.postMessage(0);
  });
}

// The run of steps (peakriskBeginSteps) to its end, its batches finished by
// finishers (each with finish(draws), a Promise of the results; several
// batches in flight at each) and, while every one of them has its fill, by
// local (with finish(draws) giving the results at once), when given. A
// Promise of the run's result.
async function peakriskRunInSteps(steps, finishers, local) {
  // Batches in flight at each finisher: enough that none waits while the
  // drawing instance finishes one of its own (measured: 3 left the page's
  // finishers idle a fifth of the time, 16 let them end unevenly).
  const depth = 6;
  const batch = peakriskBatchSize(steps.realizations, steps.simulations,
                                  finishers.length + (local ? 1 : 0));
  const load = finishers.map(() => 0);
  const arrived = [];
  let wake = null;  // resolves the wait for the next arrival
  let failed = null;
  const send = (k, draws) => {
    ++load[k];
    finishers[k].finish(draws).then(
      (results) => arrived.push({ k, results }),
      (error) => { failed = failed || error; },
    ).then(() => {
      if (wake) wake();
    });
  };
  while (!steps.ended()) {
    while (arrived.length > 0) {
      const { k, results } = arrived.shift();
      --load[k];
      steps.take(results);
    }
    if (failed) throw failed;
    if (steps.ended()) break;
    let room = true;
    while (room) {
      const k = load.indexOf(Math.min(...load));
      room = k >= 0 && load[k] < depth;
      if (!room) break;
      const draws = steps.draw(batch);
      if (!draws) break;
      send(k, draws);
    }
    if (steps.ended()) break;  // the drawing failed
    if (!room && local) {
      const draws = steps.draw(batch);
      if (draws) {
        steps.take(local.finish(draws));
        steps.spare(draws.buffer);
        await peakriskNextTask();
        continue;
      }
    }
    if (arrived.length === 0 && !failed) {
      if (load.every((l) => l === 0)) {
        // Nothing out: only the local finisher is left to do the work.
        const draws = local && steps.draw(batch);
        if (!draws) throw new Error("the run in steps has no realization to wait for");
        steps.take(local.finish(draws));
        steps.spare(draws.buffer);
        continue;
      }
      await new Promise((resolve) => { wake = resolve; });
      wake = null;
    }
  }
  return steps.result();
}

if (typeof module !== "undefined")
  module.exports = { peakriskRunEngine, peakriskBeginSteps, peakriskFinisher,
                     peakriskRunInSteps, peakriskBatchSize, peakriskCheckOptions };
