#!/bin/sh
# Times whole runs of peakrisk (seeded, so every run does the same work) and
# the serial chain of its nested loop, and prints nanoseconds per inner
# simulation, the peak memory of each run and the ratios the performance
# goals are stated in. "further-outputs" is the all-cores run that also
# writes the HTML report, the JSON results and the realizations file, and so
# keeps the 1st to 99th percentiles of every realization; it takes turns with
# the plain all-cores run, and a line gives their ratio; "targets" adds two
# targets to it and takes turns with it; each family-NAME is the one-thread
# run with --family NAME and takes turns with the one-thread run.
#
#   bench/run.sh [REPEATS [BASELINE]]
#   bench/run.sh lanes [REPEATS]
#
# REPEATS (default 5) runs of each command, the median reported. BASELINE, a
# git revision, is built beside the working tree and timed in the same
# sitting, its runs taking turns with the working tree's, for a table of
# ratios (baseline / now). Paths: the full sort, one thread (the default),
# every core (--threads 0), two cores (--threads 0 confined to processors 2
# and 3 by taskset) and the serial bound (the drawing thread's work alone);
# for 1000x10000 also the bound while every other core runs finishing work
# of its own (bound-loaded: what busy neighbours alone cost the serial
# chain, no baseline); the largest size only on every core and for the bound.
set -e
cd "$(dirname "$0")/.."
if [ "${1:-}" = lanes ]; then
  shift
  exec sh bench/lanes.sh "$@"
fi
repeats=${1:-5}
baseline=${2:-}
sh scripts/deps.sh
. scripts/jobs.sh
cmake -S . -B build-bench -DPEAKRISK_BENCH=ON -DPEAKRISK_TESTS=OFF >/dev/null
cmake --build build-bench -j "$jobs" >/dev/null
root=$(pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
if [ -n "$baseline" ]; then
  mkdir "$work/baseline"
  git archive "$baseline" | tar -x -C "$work/baseline"
  cmake -S "$work/baseline" -B "$work/baseline/build" -DPEAKRISK_BENCH=ON \
    -DPEAKRISK_TESTS=OFF >/dev/null
  cmake --build "$work/baseline/build" -j "$jobs" >/dev/null
fi

# One input per size: the bundled example with other counts.
make_input() {  # n_outer n_inner file
  awk -v o="$1" -v i="$2" 'NR == 5 { print o, i; next } { print }' examples/riverside.in > "$3"
}

# The input as a site file that writes the three files only, and the same
# with a record of 1000 peaks over about the same range.
make_sites() {  # input site site-1000
  "$root/build-bench/peakrisk" --to-site "$1" > "$2"
  printf 'html = ""\njson = ""\nrealizations = ""\n' >> "$2"
  awk '/^peaks = \[/ { skip = 1
                       printf "peaks = ["
                       for (i = 1; i <= 1000; i++)
                         printf "%s%.1f", (i > 1 ? ", " : ""), 20 + 40 * (i % 97) / 97 + 30 * (i % 13 == 0)
                       print "]"
                       next }
       skip { if (/^\]/) skip = 0; next }
       { print }' "$2" > "$3"
}

# One timed run: "seconds peak-KiB" of the command, or for the serial bound
# (a first word "bound") its own figure in ns with no memory.
run_once() {
  if [ "$1" = bound ]; then
    shift
    "$@" 2>&1 >/dev/null | awk '{ print $1 / 1e9 * n, 0 }' n="$sims"
    return
  fi
  start=$(date +%s%N)
  /usr/bin/time -f "%M" -o "$work/time" "$@" >/dev/null 2>&1
  end=$(date +%s%N)
  echo "$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.6f", (b - a) / 1e9 }') $(cat "$work/time")"
}

# The paths that a baseline may not have.
new_path() {
  case $1 in bound-loaded | site-file | site-1000-peaks | family-*) return 0 ;; esac
  return 1
}

median() {
  sort -n | awk -v n="$repeats" 'NR == int((n + 1) / 2) { print }'
}

# The command for a path, from the build directory $1.
command_for() {  # build path
  case $2 in
    full-sort) echo "$1/peakrisk --seed 1 --full-sort $size.in 1" ;;
    one-thread) echo "$1/peakrisk --seed 1 $size.in 1" ;;
    all-cores) echo "$1/peakrisk --seed 1 --threads 0 $size.in 1" ;;
    two-cores) echo "taskset -c 2,3 $1/peakrisk --seed 1 --threads 0 $size.in 1" ;;
    further-outputs) echo "$1/peakrisk --seed 1 --threads 0 --html r.html --json r.json \
                          --realizations r.csv $size.in 1" ;;
    targets) echo "$1/peakrisk --seed 1 --threads 0 --target 1e-3 --target 1e-2 \
                  --html r.html --json r.json --realizations r.csv $size.in 1" ;;
    site-file) echo "$1/peakrisk --seed 1 $size.toml" ;;
    site-1000-peaks) echo "$1/peakrisk --seed 1 $size-1000.toml" ;;
    family-*) echo "$1/peakrisk --seed 1 --family ${2#family-} $size.in 1" ;;
    serial-bound) echo "bound $1/bench/peakrisk_serial_bound 1 $size.in" ;;
    bound-loaded) echo "bound $1/bench/peakrisk_drawing_under_load $(($(nproc) - 1)) $size.in" ;;
  esac
}

# Each parametric family on one thread, in turns with the default's one
# thread (the empirical tail), for the ratio of their costs.
families="family-lognormal family-weibull family-gumbel family-gev"
paths="full-sort one-thread all-cores serial-bound"
if command -v taskset >/dev/null 2>&1 && taskset -c 2,3 true 2>/dev/null; then
  paths="full-sort one-thread all-cores two-cores serial-bound"
fi

echo "cores: $(nproc); medians of $repeats runs${baseline:+, baseline $baseline in turns}"
printf "%-12s %-13s %10s %9s" "size" "path" "ns/inner" "peak MiB"
[ -n "$baseline" ] && printf " %12s %8s" "baseline ns" "ratio"
echo
for size in 1000x1000 1000x10000 2000x100000; do
  outer=${size%x*}
  inner=${size#*x}
  make_input "$outer" "$inner" "$work/$size.in"
  make_sites "$work/$size.in" "$work/$size.toml" "$work/$size-1000.toml"
  sims=$((outer * inner))
  size_paths=$paths
  [ "$size" = 1000x10000 ] && size_paths="$paths bound-loaded site-file site-1000-peaks $families"
  [ "$size" = 2000x100000 ] && size_paths="all-cores further-outputs targets serial-bound"
  for path in $size_paths; do
    now_cmd=$(command_for "$root/build-bench" "$path")
    base_cmd=$(command_for "$work/baseline/build" "$path")
    # The further outputs take turns with the plain all-cores run of the
    # same tree, and the targets with the further outputs alone, so that
    # their cost is a ratio of the same sitting.
    partner=""
    [ "$path" = further-outputs ] && partner=all-cores
    [ "$path" = targets ] && partner=further-outputs
    case $path in family-*) partner=one-thread ;; esac
    plain_cmd=$(command_for "$root/build-bench" "${partner:-all-cores}")
    : > "$work/now"
    : > "$work/base"
    : > "$work/plain"
    for r in $(seq "$repeats"); do
      (cd "$work" && run_once $now_cmd) >> "$work/now"
      if [ -n "$partner" ]; then
        (cd "$work" && run_once $plain_cmd) >> "$work/plain"
      elif [ -n "$baseline" ] && ! new_path "$path"; then
        (cd "$work" && run_once $base_cmd) >> "$work/base"
      fi
    done
    set -- $(median < "$work/now")
    ns=$(awk -v s="$1" -v n="$sims" 'BEGIN { printf "%.2f", s * 1e9 / n }')
    mib=$(awk -v k="$2" 'BEGIN { if (k > 0) printf "%.1f", k / 1024; else printf "-" }')
    printf "%-12s %-13s %10s %9s" "$size" "$path" "$ns" "$mib"
    key=$(echo "${path}_$size" | tr -- '-x' '__')
    eval "ns_$key=$ns"
    eval "mib_$key=$mib"
    if [ -n "$partner" ]; then
      set -- $(median < "$work/plain")
      eval "partner_$key=$(awk -v s="$1" -v n="$sims" 'BEGIN { printf "%.2f", s * 1e9 / n }')"
    fi
    if [ -n "$baseline" ] && [ -z "$partner" ] && ! new_path "$path"; then
      set -- $(median < "$work/base")
      base_ns=$(awk -v s="$1" -v n="$sims" 'BEGIN { printf "%.2f", s * 1e9 / n }')
      printf " %12s %8s" "$base_ns" "$(awk -v a="$base_ns" -v b="$ns" 'BEGIN { printf "%.2f", a / b }')"
      eval "base_$key=$base_ns"
    fi
    echo
  done
done

echo
awk -v f="$ns_full_sort_1000_10000" -v s="$ns_one_thread_1000_10000" \
    -v site="$ns_site_file_1000_10000" -v long="$ns_site_1000_peaks_1000_10000" \
    -v a="$ns_all_cores_1000_10000" -v b="$ns_serial_bound_1000_10000" \
    -v t="${ns_two_cores_1000_10000:-0}" -v l="${ns_bound_loaded_1000_10000:-0}" 'BEGIN {
  printf "1000x10000: full sort / one thread = %.2f\n", f / s
  printf "1000x10000: all cores / serial bound = %.2f\n", a / b
  printf "1000x10000: one thread / all cores = %.2f\n", s / a
  if (t > 0) printf "1000x10000: one thread / two cores = %.2f (two cores never slower: >= 1)\n", s / t
  if (l > 0) printf "1000x10000: serial bound with every other core busy / alone = %.2f\n", l / b
  if (l > 0) printf "1000x10000: all cores / serial bound with every other core busy = %.2f\n", a / l
  printf "1000x10000: site file / card = %.2f (as fast: about 1)\n", site / s
  printf "1000x10000: 1000 peaks / 36 peaks = %.2f (no dearer per inner simulation: about 1)\n", long / site
}'
for f in lognormal weibull gumbel gev; do
  eval "w=\$ns_family_${f}_1000_10000; a=\$partner_family_${f}_1000_10000"
  awk -v f="$f" -v w="$w" -v a="$a" 'BEGIN {
    printf "1000x10000: one thread, %s / empirical-tail, in turns = %.2f (%s / %s ns; goal <= 1.5)\n", f, w / a, w, a
  }'
done
awk -v w="$ns_further_outputs_2000_100000" -v a="$partner_further_outputs_2000_100000" 'BEGIN {
  printf "2000x100000: all cores with the further outputs / without, in turns = %.2f (%s / %s ns; goal <= 1.15)\n", w / a, w, a
}'
awk -v w="$ns_targets_2000_100000" -v a="$partner_targets_2000_100000" 'BEGIN {
  printf "2000x100000: the further outputs with two targets / without, in turns = %.2f (%s / %s ns; goal <= 1.03)\n", w / a, w, a
}'

# The performance goals, each with the speed-up it asked of the tree it was
# set on (its figure then, in parentheses), and with a baseline the speed-up
# over it measured in this sitting: the machine's own speed varies from one
# sitting to the next by a third or more, the ratios far less.
echo
echo "goals (ns per inner simulation):"
goal() {  # label now goal then base
  awk -v l="$1" -v n="$2" -v g="$3" -v t="$4" -v b="${5:-}" 'BEGIN {
    printf "  %-26s %7.2f  goal <= %-4s %-4s (asked %.1fx of its %s then)", l, n, g, n <= g ? "met" : "not", t / g, t
    if (b != "") printf "  %.2fx the baseline", b / n
    printf "\n"
  }'
}
goal "serial bound 1000x10000" "$ns_serial_bound_1000_10000" 3.0 8.0 "${base_serial_bound_1000_10000:-}"
goal "all cores 1000x10000" "$ns_all_cores_1000_10000" 3.5 10.9 "${base_all_cores_1000_10000:-}"
goal "all cores 2000x100000" "$ns_all_cores_2000_100000" 3.5 8.5 "${base_all_cores_2000_100000:-}"
goal "all cores 1000x1000" "$ns_all_cores_1000_1000" 6 30.6 "${base_all_cores_1000_1000:-}"
goal "one thread 1000x10000" "$ns_one_thread_1000_10000" 30 42.3 "${base_one_thread_1000_10000:-}"
[ -n "${ns_two_cores_1000_10000:-}" ] &&
  goal "two cores 1000x10000" "$ns_two_cores_1000_10000" 16 23.1 "${base_two_cores_1000_10000:-}"
awk -v m="$mib_all_cores_2000_100000" 'BEGIN {
  printf "  peak memory 2000x100000, all cores: %s MiB (goal < 64: %s)\n", m, m < 64 ? "met" : "not"
}'
