#!/bin/sh
# Builds peakrisk and runs it in batch mode on the bundled example; the three
# output files are written to out/.
set -e
cd "$(dirname "$0")/.."
sh scripts/deps.sh
cmake -S . -B build >/dev/null
cmake --build build -j "$(nproc)" --target peakrisk
mkdir -p out
cd out
../build/peakrisk "$@" ../examples/riverside.in 1
