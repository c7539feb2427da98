#!/bin/sh
# The WebAssembly engine under Node against the native program, both on one
# thread, at 1000 x 10000, in one sitting: REPEATS (default 7) runs of each
# in turns, the medians and their ratio. The engine's figure is the run
# in-process (its module instantiated before); the program's is its whole
# process, start and files included, so the ratio, if anything, flatters
# neither side's start. The ratio's program runs its SSE2 path
# (PEAKRISK_LANES=sse2), the lanes that WebAssembly's 128-bit SIMD maps; its
# widest path, which the page has no counterpart of, is shown beside it.
# Then the page itself in headless Chromium (bench/web_page.py), the same
# input with 1, 2, 4 and all its workers, REPEATS runs of each in turns:
# the first run of the sitting starts its workers, the later ones take them
# as the page keeps them (the medians), and the percentile file of every
# run is checked against the program's. The machine's load is printed before
# and after, since the machine may be shared.
#
#   bench/web.sh [REPEATS]
set -e
cd "$(dirname "$0")/.."
repeats=${1:-7}
. scripts/jobs.sh
sh scripts/deps.sh --tests
sh scripts/web.sh >/dev/null
cmake -S . -B build-bench -DPEAKRISK_BENCH=ON -DPEAKRISK_TESTS=OFF >/dev/null
cmake --build build-bench -j "$jobs" >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
awk 'NR == 5 { print 1000, 10000; next } { print }' examples/riverside.in > "$work/bench.in"
root=$(pwd)
printf 'load before: %s\n' "$(cut -d' ' -f1-3 /proc/loadavg)"
: > "$work/native"
: > "$work/widest"
: > "$work/wasm"
i=0
while [ "$i" -lt "$repeats" ]; do
  for lanes in sse2 widest; do
    start=$(date +%s%N)
    if [ "$lanes" = widest ]; then
      (cd "$work" && "$root/build-bench/peakrisk" --seed 20261222 bench.in 1 >/dev/null)
    else
      (cd "$work" && PEAKRISK_LANES=$lanes "$root/build-bench/peakrisk" --seed 20261222 \
        bench.in 1 >/dev/null)
    fi
    end=$(date +%s%N)
    out=$work/native
    [ "$lanes" = widest ] && out=$work/widest
    awk -v a="$start" -v b="$end" 'BEGIN { printf "%.6f\n", (b - a) / 1e9 }' >> "$out"
  done
  node bench/web_engine.js build-web/web/peakrisk-engine.js web/engine.js "$work/bench.in" \
    >> "$work/wasm"
  i=$((i + 1))
done
median() { sort -n "$1" | awk -v n="$repeats" 'NR == int((n + 1) / 2) { print }'; }
native=$(median "$work/native")
widest=$(median "$work/widest")
wasm=$(median "$work/wasm")
printf '1000x10000, one thread, median of %s\n' "$repeats"
printf '  native program   %8.3f s (SSE2 path; %.3f s on its widest)\n' "$native" "$widest"
printf '  wasm under Node  %8.3f s\n' "$wasm"
awk -v n="$native" -v w="$wasm" 'BEGIN { printf "  wasm / native    %8.2f (goal: 2 or less)\n", w / n }'
printf '  page             %8d bytes (goal: under 2 MB)\n' "$(wc -c < build-web/peakrisk.html)"
(cd "$work" && "$root/build-bench/peakrisk" --seed 20261222 bench.in 1 >/dev/null)
want=$(sha256sum "$work/riverside.pct" | cut -d' ' -f1)
printf 'the page in headless Chromium, %s cores, median of %s (%s)\n' "$(nproc)" \
  "$repeats" "python3 bench/web_page.py build-web/peakrisk.html bench.in $repeats 1 2 4 all"
/usr/bin/python3 bench/web_page.py build-web/peakrisk.html "$work/bench.in" "$repeats" \
  1 2 4 all > "$work/page"
sed 's/^/  /' "$work/page"
if awk -v want="$want" '$(NF - 1) != "pct" || $NF != want { bad = 1 } END { exit !bad }' \
    "$work/page"; then
  echo "  a percentile file differs from the program's ($want)" >&2
  exit 1
fi
printf "  every percentile file the program's: %s\n" "$want"
printf 'load after: %s\n' "$(cut -d' ' -f1-3 /proc/loadavg)"
