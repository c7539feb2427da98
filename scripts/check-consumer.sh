#!/bin/sh
# Builds examples/consumer against peakrisk both ways a program can take it,
# runs it and compares its output with examples/consumer/expected.txt:
#  1. peakrisk installed from the build tree BUILD into a fresh prefix, found
#     with find_package;
#  2. the source tree added with add_subdirectory, with GoogleTest hidden to
#     show that a consumer does not need it.
#
#   scripts/check-consumer.sh BUILD
set -e
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "$1" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
. "$root/scripts/jobs.sh"

cmake --install "$build" --prefix "$work/prefix" >/dev/null
for f in bin/peakrisk include/peakrisk/peakrisk.hpp include/peakrisk/engine.hpp lib/cmake/peakrisk/peakrisk-config.cmake \
         lib/cmake/peakrisk/peakrisk-config-version.cmake share/man/man1/peakrisk.1; do
  [ -f "$work/prefix/$f" ] || { echo "not installed: $f"; exit 1; }
done
# The internal headers are the tests' business, not a user's.
if [ -n "$(find "$work/prefix/include" -path '*/internal/*')" ]; then
  echo "installed: internal headers"; exit 1
fi
cmake -S "$root/examples/consumer" -B "$work/installed" \
      -DCMAKE_PREFIX_PATH="$work/prefix" >/dev/null
cmake --build "$work/installed" -j "$jobs" >/dev/null
"$work/installed/consumer" "$root/examples/riverside.in" | diff -u "$root/examples/consumer/expected.txt" -

# Without whole-program optimisation, which changes no result and would take
# most of this build's time.
cmake -S "$root/examples/consumer" -B "$work/subdirectory" -DPEAKRISK_SOURCE_DIR="$root" \
      -DPEAKRISK_LTO=OFF -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON \
      --no-warn-unused-cli >/dev/null
cmake --build "$work/subdirectory" -j "$jobs" --target consumer >/dev/null
"$work/subdirectory/consumer" "$root/examples/riverside.in" | diff -u "$root/examples/consumer/expected.txt" -
echo "consumer: installed and add_subdirectory builds give the expected output"
