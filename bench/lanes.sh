#!/bin/sh
# The finishing work's paths (numeric/lanes.hpp), each forced by
# PEAKRISK_LANES, against the NumPy peer (bench/numpy_peer.py), in one
# sitting: one thread (taskset -c 2), two cores (taskset -c 2,3, --threads
# 0) and every core, for 1000 x 10000 and 2000 x 100000. The runs take
# turns (each path, then the peer, REPEATS times) so that the ratios hold
# while the machine's speed drifts; the medians are reported in ns per inner
# simulation, with the ratio peer / path, and the machine's load before and
# after. A path the processor lacks is reported as
# skipped. The peer runs on one core (its NumPy is single-threaded), so its
# figure is that of one thread whatever the program's row.
#
#   bench/lanes.sh [REPEATS]     (also: bench/run.sh lanes [REPEATS])
set -e
cd "$(dirname "$0")/.."
repeats=${1:-5}
sh scripts/deps.sh
. scripts/jobs.sh
cmake -S . -B build-bench -DPEAKRISK_BENCH=ON -DPEAKRISK_TESTS=OFF >/dev/null
cmake --build build-bench -j "$jobs" >/dev/null
root=$(pwd)
exe=$root/build-bench/peakrisk
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The peer's NumPy without the OpenBLAS settings some machines carry (they
# slow a current NumPy; the peer uses no BLAS, but they are dropped alike).
peer="env -u OPENBLAS_CORETYPE -u OPENBLAS_L2_SIZE /usr/bin/python3 $root/bench/numpy_peer.py"
$peer examples/riverside.in >/dev/null  # installs NumPy and SciPy when missing

for size in 1000x10000 2000x100000; do
  awk -v o="${size%x*}" -v i="${size#*x}" 'NR == 5 { print o, i; next } { print }' \
    examples/riverside.in > "$work/$size.in"
done

paths=""
for p in scalar sse2 avx2 avx512; do
  if (cd "$work" && PEAKRISK_LANES=$p "$exe" --seed 1 1000x10000.in 1 >/dev/null 2>&1); then
    paths="$paths $p"
  else
    echo "skipped the $p path: $(cd "$work" && PEAKRISK_LANES=$p "$exe" --seed 1 1000x10000.in 1 2>&1 | grep -m1 PEAKRISK_LANES)"
  fi
done

seconds() {  # command...: the wall seconds of one run
  start=$(date +%s%N)
  "$@" >/dev/null 2>&1
  end=$(date +%s%N)
  awk -v a="$start" -v b="$end" 'BEGIN { printf "%.6f\n", (b - a) / 1e9 }'
}

rows="1000x10000:one-thread 1000x10000:two-cores 1000x10000:all-cores
      2000x100000:one-thread 2000x100000:two-cores 2000x100000:all-cores"
command_for() {  # size run path
  case $2 in
    one-thread) echo "env PEAKRISK_LANES=$3 taskset -c 2 $exe --seed 1 $1.in 1" ;;
    two-cores) echo "env PEAKRISK_LANES=$3 taskset -c 2,3 $exe --seed 1 --threads 0 $1.in 1" ;;
    all-cores) echo "env PEAKRISK_LANES=$3 $exe --seed 1 --threads 0 $1.in 1" ;;
  esac
}

echo "load before: $(uptime)"
echo "cores: $(nproc); medians of $repeats runs, each path and the peer in turns"
for r in $(seq "$repeats"); do
  for row in $rows; do
    size=${row%:*}
    run=${row#*:}
    for p in $paths; do
      (cd "$work" && seconds $(command_for "$size" "$run" "$p")) >> "$work/$size-$run-$p"
    done
  done
  for size in 1000x10000 2000x100000; do
    (cd "$work" && seconds taskset -c 2 $peer "$size.in") >> "$work/$size-peer"
  done
done
echo "load after: $(uptime)"

median() {  # file: the median in ns per inner simulation of size $size
  sort -n "$1" | awk -v n="$repeats" -v sims="$sims" \
    'NR == int((n + 1) / 2) { printf "%.2f", $1 * 1e9 / sims }'
}
printf "%-12s %-11s %-7s %9s %9s %7s\n" size run path ns/inner peer-ns peer/path
for row in $rows; do
  size=${row%:*}
  run=${row#*:}
  sims=$((${size%x*} * ${size#*x}))
  peer_ns=$(median "$work/$size-peer")
  for p in $paths; do
    ns=$(median "$work/$size-$run-$p")
    printf "%-12s %-11s %-7s %9s %9s %7s\n" "$size" "$run" "$p" "$ns" "$peer_ns" \
      "$(awk -v a="$peer_ns" -v b="$ns" 'BEGIN { printf "%.1f", a / b }')"
  done
done
for size in 1000x10000 2000x100000; do
  sims=$((${size%x*} * ${size#*x}))
  for p in $paths; do
    one=$(median "$work/$size-one-thread-$p")
    two=$(median "$work/$size-two-cores-$p")
    echo "$size $p: one thread / two cores = $(awk -v a="$one" -v b="$two" 'BEGIN { printf "%.2f", a / b }') (goal: close to 2)"
  done
done
