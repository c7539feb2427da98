// The worker that runs one run: the engine's module above it, the input and
// options in one message, progress out a few times a second, then the result.
"use strict";

self.onmessage = async (event) => {
  const { input, options } = event.data;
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
    const result = peakriskRunEngine(engine, input, options);
    const buffers = Object.values(result.bytes).map((b) => b.buffer);
    self.postMessage({ type: "result", result }, buffers);
  } catch (error) {
    self.postMessage({ type: "failed", name: error.name, message: String(error.message || error) });
  }
};
