#!/bin/sh
# Builds everything and runs the whole test suite, the web page's tests with
# it (scripts/web.sh builds the page). With SANITIZE=1 the build (in
# build-asan/) uses AddressSanitizer and UndefinedBehaviorSanitizer, and the
# page is left out (it holds no code of its own that the native build does
# not); with WERROR=1 every compiler warning is an error; JOBS=N builds and
# tests with N jobs at once (default: the number of processors).
set -e
cd "$(dirname "$0")/.."
. scripts/jobs.sh
sh scripts/deps.sh --tests
if [ "${SANITIZE:-0}" = 1 ]; then
  dir=build-asan
  flags="-DPEAKRISK_TESTS=ON -DPEAKRISK_SANITIZE=ON"
else
  dir=build
  sh scripts/web.sh
  flags="-DPEAKRISK_TESTS=ON -DPEAKRISK_WEB_DIR=$(pwd)/build-web"
fi
werror=OFF
[ "${WERROR:-0}" = 1 ] && werror=ON
flags="$flags -DPEAKRISK_WERROR=$werror"
cmake -S . -B "$dir" $flags >/dev/null
cmake --build "$dir" -j "$jobs"
cd "$dir"
ctest --output-on-failure -j "$jobs"
