#!/bin/sh
# Writes the recorded outputs of every case in cases.txt, run by the peakrisk
# executable given as the argument, into this directory: for case NAME the
# console (NAME.out), the dose-risk file (NAME.dr), the percentile file
# (NAME.pct) and the report from its seed line on (NAME.rpt; the lines above
# it hold the times of the run), and what it wrote on standard error
# (NAME.err). Each case is the bundled example with its
# counts and allowed interval replaced; interactive cases get two Returns.
#
# These files pin the program's output bytes: they were written once, by the
# build that first produced them, and every later build must reproduce them.
#
#   tests/data/golden/make_golden.sh build/peakrisk
set -e
exe=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
here=$(cd "$(dirname "$0")" && pwd)
example=$here/../../../examples/riverside.in
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
grep -v '^#' "$here/cases.txt" | while read -r name seed batch outer inner lo hi; do
  awk -v o="$outer" -v i="$inner" -v lo="$lo" -v hi="$hi" \
    'NR == 2 { print "case.dr"; next } NR == 3 { print "case.pct"; next }
     NR == 4 { print "case.rpt"; next } NR == 5 { print o, i; next }
     NR == 9 { print lo, hi; next } { print }' "$example" > "$work/case.in"
  (cd "$work" && printf '\n\n' | "$exe" --seed "$seed" case.in "$batch" > "$here/$name.out" \
    2> "$here/$name.err")
  cp "$work/case.dr" "$here/$name.dr"
  cp "$work/case.pct" "$here/$name.pct"
  sed -n '/^ Random Number Seed/,$p' "$work/case.rpt" > "$here/$name.rpt"
done
