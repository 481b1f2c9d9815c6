#!/usr/bin/env bash
# Starts the tool on its embedded default.
set -euo pipefail
build=$1; shift || true
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "No display found. Run the demo under a virtual display instead:" >&2
  echo "  xvfb-run -a -s '-screen 0 1600x900x24' scripts/korvi run" >&2
  exit 1
fi
exec "$build/korvi-signal-test" "$@"
