#!/bin/sh
# Builds the web page, build-web/peakrisk.html: the engine compiled to
# WebAssembly by Debian's emscripten and inlined with the sources of web/
# into one file that needs nothing else (build-web/web/peakrisk-engine.js is
# the engine alone, for the tests under Node).
set -e
cd "$(dirname "$0")/.."
. scripts/jobs.sh
sh scripts/deps.sh web
# emscripten's optimizer loads acorn from Debian's folder of node modules.
NODE_PATH=$(dirname "$(dpkg -L node-acorn | grep '/nodejs/acorn$')")
export NODE_PATH
emcmake cmake -S . -B build-web >/dev/null
cmake --build build-web -j "$jobs"
