#!/usr/bin/env bash
# Draws the README's coverage map from the demo's survey scenario: a synthetic survey along the
# walker's path through the demo flat, then the "best of all readers" map as PNG.
#   scripts/survey-picture.sh [BUILD_DIR] [OUTPUT.png]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
out=${2:-$root/docs/coverage-demo.png}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$root/resources/floorplan.jpg" "$root/demo/survey-layout.ini" "$work/"
mkdir -p "$(dirname "$out")"
# 90 points, one every half second: most of the walker's round through the flat. The threshold
# "at least 181" shows holes even in this well covered flat.
"$build/korvi-walk-survey" --scenario "$root/demo/survey-scenario.json" --layout "$work/survey-layout.ini" \
  --points 90 --every 0.5 --threshold 181 --picture "$out"
echo "wrote $out"
