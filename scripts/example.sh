#!/bin/sh
# Builds peakrisk and runs it in batch mode on the bundled example; the three
# output files of the input, the HTML report, the JSON results and the
# realizations file are written to out/. Then the same example as a site
# file, with its units and years, writes its six outputs to out/site/.
#
# Both runs are seeded with --seed 20261222, so that they give the figures
# the README and doc/guide.md quote, on every machine. Arguments go to
# peakrisk (for instance --threads 0 or --target 1e-2); a --seed or
# --seed-from-report among them takes the place of that seed. JOBS=N builds
# with N jobs at once (default: the number of processors).
set -e
cd "$(dirname "$0")/.."
. scripts/jobs.sh
sh scripts/deps.sh
cmake -S . -B build >/dev/null
cmake --build build -j "$jobs" --target peakrisk
# peakrisk refuses an option given twice: the fixed seed only where the
# arguments give none.
seed="--seed 20261222"
for arg in "$@"; do
  case $arg in
    --seed | --seed=* | --seed-from-report | --seed-from-report=*) seed="" ;;
  esac
done
mkdir -p out
cd out
# $seed is unquoted on purpose: two words, or none.
../build/peakrisk --html riverside.html --json riverside.json --realizations riverside.csv \
  $seed "$@" ../examples/riverside.in 1
../build/peakrisk --output-dir site $seed "$@" ../examples/riverside.toml > /dev/null
