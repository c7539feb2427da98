#!/bin/sh
# Times whole runs of peakrisk (seeded, so every run does the same work) and
# the serial chain of its nested loop, and prints nanoseconds per inner
# simulation, the ratios the performance goals are stated in, and the peak
# memory of each run. "further-outputs" is the all-cores run that also writes
# the HTML report, the JSON results and the realizations file, and so keeps
# the 1st to 99th percentiles of every realization.
#
#   bench/run.sh [REPEATS]      (default 3; the median run is reported)
set -e
cd "$(dirname "$0")/.."
repeats=${1:-3}
sh scripts/deps.sh
cmake -S . -B build-bench -DPEAKRISK_BENCH=ON -DPEAKRISK_TESTS=OFF >/dev/null
cmake --build build-bench -j "$(nproc)" >/dev/null
root=$(pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# One input per size: the bundled example with other counts.
make_input() {  # n_outer n_inner file
  awk -v o="$1" -v i="$2" 'NR == 5 { print o, i; next } { print }' examples/riverside.in > "$3"
}

# Median wall seconds (nanosecond clock) and peak resident kilobytes of a
# command, over $repeats runs.
measure() {
  for r in $(seq "$repeats"); do
    start=$(date +%s%N)
    /usr/bin/time -f "%M" -o "$work/time" "$@" >/dev/null 2>&1
    end=$(date +%s%N)
    echo "$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.6f", (b - a) / 1e9 }') $(cat "$work/time")"
  done | sort -n | awk -v n="$repeats" 'NR == int((n + 1) / 2) { print }'
}

echo "cores: $(nproc)"
printf "%-16s %-22s %12s %10s\n" "size" "path" "ns/inner" "peak MiB"
for size in 1000x1000 1000x10000 2000x100000; do
  outer=${size%x*}
  inner=${size#*x}
  make_input "$outer" "$inner" "$work/$size.in"
  sims=$((outer * inner))
  for path in "full-sort" "select" "all-cores" "further-outputs"; do
    case $path in
      full-sort) opts="--full-sort" ;;
      select) opts="" ;;
      all-cores) opts="--threads 0" ;;
      further-outputs) opts="--threads 0 --html r.html --json r.json --realizations r.csv" ;;
    esac
    set -- $(cd "$work" && measure "$root/build-bench/peakrisk" --seed 1 $opts "$size.in" 1)
    ns=$(awk -v s="$1" -v n="$sims" 'BEGIN { printf "%.2f", s * 1e9 / n }')
    mib=$(awk -v k="$2" 'BEGIN { printf "%.1f", k / 1024 }')
    printf "%-16s %-22s %12s %10s\n" "$size" "$path" "$ns" "$mib"
    eval "ns_${path%%-*}_$outer$inner=$ns"
  done
  bound=$(cd "$work" && for r in $(seq "$repeats"); do
    "$root/build-bench/bench/peakrisk_serial_bound" 1 "$size.in" 2>&1 >/dev/null | awk '{ print $1 }'
  done | sort -n | awk -v n="$repeats" 'NR == int((n + 1) / 2) { print }')
  printf "%-16s %-22s %12s\n" "$size" "serial bound" "$bound"
  eval "ns_bound_$outer$inner=$bound"
done

echo
awk -v f="$ns_full_100010000" -v s="$ns_select_100010000" -v a="$ns_all_100010000" \
    -v b="$ns_bound_100010000" 'BEGIN {
  printf "1000x10000: full sort / one thread = %.2f (goal >= 2)\n", f / s
  printf "1000x10000: all cores / serial bound = %.2f (goal <= 1.5)\n", a / b
}'
awk -v w="$ns_further_2000100000" -v a="$ns_all_2000100000" 'BEGIN {
  printf "2000x100000: all cores with the further outputs / without = %.2f (goal <= 1.15)\n", w / a
}'
