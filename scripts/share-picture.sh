#!/usr/bin/env bash
# Makes the README's picture of the shared page on a phone (390 pixels wide): the browser test
# of the page, against simulated readers, keeps its picture after taking a survey point.
#   scripts/share-picture.sh [BUILD_DIR] [OUTPUT.png]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
out=${2:-$root/docs/web/phone.png}
mkdir -p "$(dirname "$out")"
KORVI_SHARE_SCREENSHOT="$out" QT_QPA_PLATFORM=offscreen /usr/bin/python3 "$root/tests/web/browser_share.py" \
  "$build/tests/web/share_fixture" "$build/korvi-reader-sim" "$build/korvi-signal-test" "$root/resources/floorplan.jpg" \
  SharedPage.test_tap_takes_survey_point_and_undo
echo "wrote $out"
