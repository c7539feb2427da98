// The page's workers: the engine's module above it, then a message a run.
// With the input and options alone, it runs the whole run; with channels to
// finishers as well, it draws the realizations in batches and finishes them
// with the finishers' help (peakriskRunInSteps); either way progress goes
// out a few times a second, then the result with the memory each worker of
// the run holds. With a channel of draws, it is a finisher: each batch of
// draws that comes through it goes back as its results, with the batch's
// buffer (or the reason it cannot be finished), until the drawing worker says the run is over. The
// engine is instantiated once and kept for the runs after.
"use strict";

let engine = null;  // a Promise of this worker's instance of the engine
let progress = null;  // the progress of the run under way
const engineHere = () =>
  engine || (engine = peakriskEngine({ onProgress: (done, total) => progress(done, total) }));

// A finisher at the other end of a channel: its results come back in the
// order the batches went, each with the buffer of its batch (given to
// spare), and then the memory it holds.
function channelFinisher(port, spare) {
  const waiting = [];
  port.onmessage = ({ data }) => {
    const { resolve, reject } = waiting.shift();
    if (data.spare) spare(data.spare);
    if (data.failed) reject(new Error(data.failed));
    else resolve(data.results || data.memory);
  };
  const ask = (message, transfer) => new Promise((resolve, reject) => {
    waiting.push({ resolve, reject });
    port.postMessage(message, transfer);
  });
  return { finish: (draws) => ask(draws, [draws.buffer]), end: () => ask(null, []) };
}

async function finishFor(port, input, options) {
  let finisher = null, refused = null;
  try {
    finisher = peakriskFinisher(await engineHere(), input, options);
  } catch (error) {
    refused = error;  // as the drawing worker's run is refused: it says so
  }
  port.onmessage = async ({ data }) => {
    if (data === null) {  // the run is over
      if (finisher) finisher.free();
      port.postMessage({ memory: (await engineHere()).HEAPU8.length });
      port.close();
      return;
    }
    try {
      if (refused) throw refused;
      const results = finisher.finish(data);
      port.postMessage({ results, spare: data.buffer }, [results, data.buffer]);
    } catch (error) {
      port.postMessage({ failed: String(error.message || error) });
    }
  };
}

self.onmessage = async (event) => {
  const { input, options, finishers, draws } = event.data;
  if (draws) return finishFor(draws, input, options);
  let last = 0;
  progress = (done, total) => {
    const now = Date.now();
    if (now - last >= 250 || done === total) {
      last = now;
      self.postMessage({ type: "progress", done, total });
    }
  };
  try {
    const here = await engineHere();
    let result, memory = [];
    if (finishers.length === 0) {
      result = peakriskRunEngine(here, input, options);
    } else {
      const steps = peakriskBeginSteps(here, input, options);
      const others = finishers.map((port) => channelFinisher(port, steps.spare));
      const local = peakriskFinisher(here, input, options);
      result = await peakriskRunInSteps(steps, others, local);
      local.free();
      memory = await Promise.all(others.map((f) => f.end()));
    }
    memory.unshift(here.HEAPU8.length);
    const buffers = Object.values(result.bytes).map((b) => b.buffer);
    self.postMessage({ type: "result", result, memory }, buffers);
  } catch (error) {
    self.postMessage({ type: "failed", name: error.name, message: String(error.message || error) });
  }
};
