#!/usr/bin/env bash
# Redraws the README's pictures of the run views (docs/views/*.png) from the live demo, under the
# offscreen platform: no display needed. Takes about a minute.
#   scripts/view-pictures.sh [BUILD_DIR] [SECONDS]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
seconds=${2:-40}
cmake --build "$build" --target korvi-view-pictures korvi-reader-sim >/dev/null
QT_QPA_PLATFORM=offscreen "$build/src/views/korvi-view-pictures" "$root" "$build/korvi-reader-sim" \
  "$root/docs/views" "$seconds"
