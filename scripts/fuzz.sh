#!/bin/sh
# Builds the fuzz target of the input reader with clang's libFuzzer under
# AddressSanitizer and UndefinedBehaviorSanitizer, and runs it from the seed
# corpus in tests/fuzz/corpus for FUZZ_SECONDS (default 60). Any crash, hang
# or sanitizer report fails; the failing input is kept in build-fuzz/. JOBS=N
# builds with N jobs at once (default: the number of processors).
set -e
cd "$(dirname "$0")/.."
. scripts/jobs.sh
sh scripts/deps.sh fuzz
CXX=clang++ cmake -S . -B build-fuzz -DPEAKRISK_FUZZ=ON -DPEAKRISK_TESTS=OFF >/dev/null
cmake --build build-fuzz -j "$jobs" --target peakrisk_input_fuzz
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp tests/fuzz/corpus/* "$work/"
cd build-fuzz
./tests/fuzz/peakrisk_input_fuzz -max_total_time="${FUZZ_SECONDS:-60}" -timeout=10 \
  -max_len=16384 -print_final_stats=1 "$work"
