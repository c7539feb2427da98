#!/bin/sh
# Checks that every C++ source and header of the project is laid out as the
# project's .clang-format says, with Debian's clang-format: each file that
# is not is named, and the check fails. With --fix it rewrites them instead.
set -e
cd "$(dirname "$0")/.."
sh scripts/deps.sh format
files=$(git ls-files '*.cpp' '*.hpp')
if [ "${1:-}" = --fix ]; then
  clang-format -i $files
else
  clang-format --dry-run --Werror $files
fi
