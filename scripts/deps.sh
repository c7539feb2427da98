#!/bin/sh
# Installs what the build needs, where it is missing; with --tests also what
# only the test suite needs.
#
#   nlohmann-json3-dev  the JSON library of the --json results
#   chromium            (--tests) the browser that renders the HTML report
#   fonts-dejavu-core   (--tests) a font for the browser to render its text
set -e
missing=""
command -v cmake >/dev/null 2>&1 || missing="$missing cmake"
command -v g++ >/dev/null 2>&1 || missing="$missing g++"
[ -f /usr/include/gtest/gtest.h ] || missing="$missing libgtest-dev"
[ -f /usr/include/gmock/gmock.h ] || missing="$missing libgmock-dev"
[ -f /usr/include/benchmark/benchmark.h ] || missing="$missing libbenchmark-dev"
[ -f /usr/include/nlohmann/json.hpp ] || missing="$missing nlohmann-json3-dev"
if [ "${1:-}" = "--tests" ]; then
  command -v chromium >/dev/null 2>&1 || missing="$missing chromium"
  [ -d /usr/share/fonts/truetype/dejavu ] || missing="$missing fonts-dejavu-core"
fi
if [ -n "$missing" ]; then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  $SUDO apt-get update -qq
  $SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $missing
fi
