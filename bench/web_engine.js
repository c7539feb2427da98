// Times one seeded run of the WebAssembly engine under Node, in-process (the
// module instantiated beforehand), and prints its seconds.
//
// node bench/web_engine.js ENGINE_JS ENGINE_API_JS INPUT
"use strict";

const fs = require("node:fs");
const path = require("node:path");

const [engineJs, apiJs, input] = process.argv.slice(2);
const factory = require(path.resolve(engineJs));
const { peakriskRunEngine } = require(path.resolve(apiJs));

factory({}).then((engine) => {
  const text = fs.readFileSync(input);
  const start = process.hrtime.bigint();
  const r = peakriskRunEngine(engine, text, { seed: 20261222, name: path.basename(input) });
  const seconds = Number(process.hrtime.bigint() - start) / 1e9;
  if (r.status !== 0) throw new Error(r.diagnostics);
  console.log(seconds.toFixed(6));
});
