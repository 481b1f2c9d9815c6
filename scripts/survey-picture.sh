#!/usr/bin/env bash
# Draws the README's survey pictures from the demo's survey scenario: a synthetic survey along the
# walker's path through the demo flat ("best of all readers" map), the same walk as a walked route,
# the difference to an earlier walk when two readers had weaker antennas, and a page of the survey
# report.
#   scripts/survey-picture.sh [BUILD_DIR] [OUTPUT.png]
# The other pictures go beside OUTPUT.png: survey-route.png, survey-difference.png,
# survey-report-page.png. Needs pdftoppm (poppler-utils).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
out=${2:-$root/docs/coverage-demo.png}
docs=$(dirname "$out")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cmake --build "$build" --target korvi-walk-survey korvi-survey-pictures >/dev/null
cp "$root/resources/floorplan.jpg" "$root/demo/survey-layout.ini" "$work/"
mkdir -p "$docs"
# The walk on free ports (the walk survey takes them from the simulator), and the earlier walk:
# "Bath" and "Office west" with antennas that carry less far.
python3 - "$root/demo/survey-scenario.json" "$work/scenario.json" "$work/before-scenario.json" <<'PY'
import json, sys
scenario = json.load(open(sys.argv[1]))
for reader in scenario["readers"]:
    if "tcp" in reader:
        reader["tcp"] = 0
json.dump(scenario, open(sys.argv[2], "w"), indent=1)
for reader in scenario["readers"]:
    if reader["name"] in ("Bath", "Office west"):
        reader["pathloss"]["value0"] = 185
json.dump(scenario, open(sys.argv[3], "w"), indent=1)
PY
# 90 points, one every half second: most of the walker's round through the flat. The threshold
# "at least 181" shows holes even in this well covered flat.
"$build/korvi-walk-survey" --scenario "$work/before-scenario.json" --layout "$work/survey-layout.ini" \
  --points 90 --every 0.5 --out "$work/before.csv" >/dev/null
"$build/korvi-walk-survey" --scenario "$work/scenario.json" --layout "$work/survey-layout.ini" \
  --points 90 --every 0.5 --threshold 181 --picture "$out"
# The plan at 40 pixels per metre: the flat is about 20 m wide.
"$build/src/survey/korvi-survey-pictures" --pixels-per-metre 40 "$work/survey-layout.ini" "$work/before.csv" \
  "$work/survey-layout.survey.csv" "$work"
cp "$work/route.png" "$docs/survey-route.png"
cp "$work/difference.png" "$docs/survey-difference.png"
# The report's summary page.
pdftoppm -f 2 -l 2 -r 70 -png -singlefile "$work/report.pdf" "$docs/survey-report-page"
echo "wrote $out, $docs/survey-route.png, $docs/survey-difference.png, $docs/survey-report-page.png"
