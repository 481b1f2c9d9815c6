#!/usr/bin/env bash
# The live demo from a build tree: the tool's --demo, which copies the demo layout, its floor plan
# and its scenario into demo/ of the data folder (here the build folder, so the repository's files
# stay as they are), starts the reader simulator with it, opens the window and stops the simulator
# when the window closes. Each start begins from a fresh copy.
#   scripts/demo.sh BUILD_DIR [tool options]
set -euo pipefail
build=$1; shift || true

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ "${QT_QPA_PLATFORM:-}" != offscreen ]; then
  echo "No display found. Run the demo under a virtual display instead:" >&2
  echo "  xvfb-run -a -s '-screen 0 1600x900x24' scripts/korvi run" >&2
  exit 1
fi
exec "$build/korvi-signal-test" --demo "$@"
