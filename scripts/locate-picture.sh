#!/usr/bin/env bash
# Draws the README's picture of a walked tag's estimate against its true path, from the demo:
# the simulator's walker goes round the demo flat (walls, each reader's own offset and slope,
# correlated shadowing) once as a survey route, then again in slow sweeps across it with its
# true positions logged; the picture shows the live estimate after the survey and without one.
# Prints the benchmark's accuracy figures and the --locate leave-one-out table's last line.
# About three minutes.
#   scripts/locate-picture.sh [BUILD_DIR] [OUTPUT.png]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
out=${2:-$root/docs/locate-demo.png}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cmake --build "$build" --target bench_locate korvi-signal-test >/dev/null
"$build/bench/bench_locate" --accuracy-only --keep "$work" --picture "$out"
"$build/korvi-signal-test" --locate "$work/flat.ini" | tail -1
echo "wrote $out"
