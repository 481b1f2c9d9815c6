#!/usr/bin/env bash
# Draws the README's predicted coverage picture from the demo: the simulator's walker goes round
# the demo flat (walls, each reader's own offset and slope, correlated shadowing) as a walked
# route, the reader model is fitted from that survey alone, and one reader is suggested for
# "at least 181" over the surveyed area. About a minute.
#   scripts/predicted-picture.sh [BUILD_DIR] [OUTPUT.png]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
out=${2:-$root/docs/predicted-demo.png}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cmake --build "$build" --target korvi-walk-survey korvi-predicted-picture korvi-signal-test >/dev/null
cp "$root/resources/floorplan.jpg" "$work/"
# The demo layout at 40 pixels per metre; the demo scenario on free ports.
sed 's/^Picture=floorplan.jpg$/Picture=floorplan.jpg\nPixelsPerMetre=40/' "$root/demo/survey-layout.ini" > "$work/flat.ini"
python3 - "$root/demo/survey-scenario.json" "$work/flat.json" <<'PY'
import json, sys
scenario = json.load(open(sys.argv[1]))
for reader in scenario["readers"]:
    reader["tcp"] = 0
json.dump(scenario, open(sys.argv[2], "w"), indent=1)
PY
"$build/korvi-walk-survey" --scenario "$work/flat.json" --layout "$work/flat.ini" --route >/dev/null
"$build/src/survey/korvi-predicted-picture" --threshold 181 --count 1 "$work/flat.ini" "$work/flat.survey.csv" "$out"
"$build/korvi-signal-test" --survey-model "$work/flat.ini"
"$build/korvi-signal-test" --suggest-readers "$work/flat.ini" --threshold 181 --count 1
echo "wrote $out"
