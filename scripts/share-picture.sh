#!/usr/bin/env bash
# Makes the README's pictures of the shared page on a phone (390 pixels wide): the browser test
# of the page, against simulated readers, keeps its picture after taking a survey point, and one
# of the page in Traditional Chinese (OUTPUT with -zh-TW before .png).
#   scripts/share-picture.sh [BUILD_DIR] [OUTPUT.png]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
out=${2:-$root/docs/web/phone.png}
mkdir -p "$(dirname "$out")"
out_zh=${out%.png}-zh-TW.png
KORVI_SHARE_SCREENSHOT="$out" KORVI_SHARE_SCREENSHOT_ZH="$out_zh" QT_QPA_PLATFORM=offscreen /usr/bin/python3 "$root/tests/web/browser_share.py" \
  "$build/tests/web/share_fixture" "$build/korvi-reader-sim" "$build/korvi-signal-test" "$root/resources/floorplan.jpg" \
  SharedPage.test_tap_takes_survey_point_and_undo SharedPage.test_page_in_the_phones_language
echo "wrote $out and $out_zh"
