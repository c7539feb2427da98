#!/bin/sh
# Builds peakrisk and runs it in batch mode on the bundled example; the three
# output files of the input, the HTML report, the JSON results and the
# realizations file are written to out/. Then the same example as a site
# file, with its units and years, writes its six outputs to out/site/.
# Arguments go to peakrisk (for instance --seed 20261222). JOBS=N builds
# with N jobs at once (default: the number of processors).
set -e
cd "$(dirname "$0")/.."
. scripts/jobs.sh
sh scripts/deps.sh
cmake -S . -B build >/dev/null
cmake --build build -j "$jobs" --target peakrisk
mkdir -p out
cd out
../build/peakrisk --html riverside.html --json riverside.json --realizations riverside.csv \
  "$@" ../examples/riverside.in 1
../build/peakrisk --output-dir site "$@" ../examples/riverside.toml > /dev/null
