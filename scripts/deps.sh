#!/bin/sh
# Installs what the build and the tests need, where it is missing, from the
# distribution's packages:
#   cmake, g++                  the build
#   nlohmann-json3-dev          the JSON library of the --json results
#   libtomlplusplus-dev         the TOML reader of the site files (with its
#                               compiled library, libtomlplusplus3)
#   libgtest-dev, libgmock-dev  the test suite
#   libbenchmark-dev            the micro-benchmarks
#   with --tests: chromium, the browser that renders the HTML report in its
#   test, fonts-dejavu-core, a font for it to render the text with, and
#   poppler-utils, whose pdftotext reads the report printed to PDF, and
#   qemu-user, whose emulated older processors (without AVX2, without
#   AVX-512) run the program in the test of its lane paths
#   with fuzz: clang and its runtime libraries, for libFuzzer and the
#   sanitizers of the fuzz target
#   with format: clang-format, whose check the sources' layout must pass
#   with web: emscripten, the compiler of the engine to WebAssembly, with
#   node-acorn, the JavaScript parser its optimizer loads; python3-websocket,
#   through which the page's test drives Chromium's DevTools protocol
set -e
missing=""
command -v cmake >/dev/null 2>&1 || missing="$missing cmake"
command -v g++ >/dev/null 2>&1 || missing="$missing g++"
[ -f /usr/include/gtest/gtest.h ] || missing="$missing libgtest-dev"
[ -f /usr/include/gmock/gmock.h ] || missing="$missing libgmock-dev"
[ -f /usr/include/benchmark/benchmark.h ] || missing="$missing libbenchmark-dev"
[ -f /usr/include/nlohmann/json.hpp ] || missing="$missing nlohmann-json3-dev"
[ -f /usr/include/toml++/toml.h ] || missing="$missing libtomlplusplus-dev"
if [ "${1:-}" = "--tests" ]; then
  command -v chromium >/dev/null 2>&1 || missing="$missing chromium"
  [ -d /usr/share/fonts/truetype/dejavu ] || missing="$missing fonts-dejavu-core"
  command -v pdftotext >/dev/null 2>&1 || missing="$missing poppler-utils"
  command -v qemu-x86_64 >/dev/null 2>&1 || missing="$missing qemu-user"
fi
if [ "${1:-}" = fuzz ]; then
  command -v clang++ >/dev/null 2>&1 || missing="$missing clang"
  ls /usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a >/dev/null 2>&1 ||
    missing="$missing libclang-rt-14-dev"
fi
if [ "${1:-}" = format ]; then
  command -v clang-format >/dev/null 2>&1 || missing="$missing clang-format"
fi
if [ "${1:-}" = web ]; then
  command -v em++ >/dev/null 2>&1 || missing="$missing emscripten"
  [ -d /usr/share/nodejs/acorn ] || missing="$missing node-acorn"
  [ -d /usr/lib/python3/dist-packages/websocket ] || missing="$missing python3-websocket"
fi
if [ -n "$missing" ]; then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  $SUDO apt-get update -qq
  $SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $missing
fi
