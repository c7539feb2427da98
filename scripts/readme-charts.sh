#!/bin/sh
# Writes the charts that the README and doc/guide.md show, doc/chart-*.svg,
# from the HTML report of the bundled example as scripts/example.sh runs it
# (with its fixed seed, --seed 20261222).
set -e
cd "$(dirname "$0")/.."
sh scripts/example.sh >/dev/null
for id in headline cdf dose tornado conv-p95 conv-mean; do
  sed -n "/^<svg .* id=\"chart-$id\"/,/^<\/svg>/p" out/riverside.html > "doc/chart-$id.svg"
done
ls -l doc/chart-*.svg
