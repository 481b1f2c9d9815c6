#!/usr/bin/env bash
# Draws the README's pictures of the interface in Traditional Chinese (docs/zh_TW/): the coverage
# window and the share dialog over the demo flat's walked survey, and a page of the survey report,
# all offscreen. Needs pdftoppm (poppler-utils).
#   scripts/language-pictures.sh [BUILD_DIR] [LANGUAGE]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
lang=${2:-zh_TW}
docs=$root/docs/$lang
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cmake --build "$build" --target korvi-walk-survey korvi-survey-pictures korvi-language-pictures >/dev/null
cp "$root/resources/floorplan.jpg" "$root/demo/survey-layout.ini" "$work/"
mkdir -p "$docs"
# The demo's walk on free ports (the walk survey takes them from the simulator).
python3 - "$root/demo/survey-scenario.json" "$work/scenario.json" <<'PY'
import json, sys
scenario = json.load(open(sys.argv[1]))
for reader in scenario["readers"]:
    if "tcp" in reader:
        reader["tcp"] = 0
json.dump(scenario, open(sys.argv[2], "w"), indent=1)
PY
"$build/korvi-walk-survey" --scenario "$work/scenario.json" --layout "$work/survey-layout.ini" \
  --points 90 --every 0.5 --threshold 181 >/dev/null
# The settings of this run only: the language comes from --lang and the locale, nothing else.
export XDG_CONFIG_HOME=$work/config
QT_QPA_PLATFORM=offscreen "$build/src/app/korvi-language-pictures" --lang "$lang" "$work/survey-layout.ini" "$docs"
# The report's summary page, written in the locale's language.
cp "$work/survey-layout.survey.csv" "$work/before.csv"
LC_ALL=$lang.UTF-8 QT_QPA_PLATFORM=offscreen "$build/src/survey/korvi-survey-pictures" --pixels-per-metre 40 \
  "$work/survey-layout.ini" "$work/before.csv" "$work/survey-layout.survey.csv" "$work" >/dev/null
pdftoppm -f 2 -l 2 -r 70 -png -singlefile "$work/report.pdf" "$docs/survey-report-page"
echo "wrote $docs/coverage-window.png, $docs/share-window.png, $docs/survey-report-page.png"
