#!/bin/sh
# Writes the charts that the README shows, doc/chart-*.svg, from the HTML
# report of the bundled example run with --seed 20261222 (scripts/example.sh).
set -e
cd "$(dirname "$0")/.."
sh scripts/example.sh --seed 20261222 >/dev/null
for id in cdf dose tornado conv-p95 conv-mean; do
  sed -n "/^<svg .* id=\"chart-$id\"/,/^<\/svg>/p" out/riverside.html > "doc/chart-$id.svg"
done
ls -l doc/chart-*.svg
