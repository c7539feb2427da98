// The page's workers: the engine's module above it, then one message. With
// the input and options alone, it runs the whole run; with channels to
// finishers as well, it draws the realizations in batches and finishes them
// with the finishers' help (peakriskRunInSteps); either way progress goes
// out a few times a second, then the result. With a channel of draws, it is
// a finisher: each batch of draws that comes through it goes back as its
// results (or the reason it cannot be finished).
"use strict";

// A finisher at the other end of a channel: its results come back in the
// order the batches went.
function channelFinisher(port) {
  const waiting = [];
  port.onmessage = ({ data }) => {
    const { resolve, reject } = waiting.shift();
    if (data.results) resolve(data.results);
    else reject(new Error(data.failed));
  };
  return {
    finish: (draws) => new Promise((resolve, reject) => {
      waiting.push({ resolve, reject });
      port.postMessage(draws, [draws]);
    }),
  };
}

async function finishFor(port, input, options) {
  let finisher = null, refused = null;
  try {
    finisher = peakriskFinisher(await peakriskEngine({}), input, options);
  } catch (error) {
    refused = error;  // as the drawing worker's run is refused: it says so
  }
  port.onmessage = ({ data }) => {
    try {
      if (refused) throw refused;
      const results = finisher.finish(data);
      port.postMessage({ results }, [results]);
    } catch (error) {
      port.postMessage({ failed: String(error.message || error) });
    }
  };
}

self.onmessage = async (event) => {
  const { input, options, finishers, draws } = event.data;
  if (draws) return finishFor(draws, input, options);
  let last = 0;
  const onProgress = (done, total) => {
    const now = Date.now();
    if (now - last >= 250 || done === total) {
      last = now;
      self.postMessage({ type: "progress", done, total });
    }
  };
  try {
    const engine = await peakriskEngine({ onProgress });
    const result = finishers.length === 0
      ? peakriskRunEngine(engine, input, options)
      : await peakriskRunInSteps(peakriskBeginSteps(engine, input, options),
                                 finishers.map(channelFinisher),
                                 peakriskFinisher(engine, input, options));
    const buffers = Object.values(result.bytes).map((b) => b.buffer);
    self.postMessage({ type: "result", result }, buffers);
  } catch (error) {
    self.postMessage({ type: "failed", name: error.name, message: String(error.message || error) });
  }
};
