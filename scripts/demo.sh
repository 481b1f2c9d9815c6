#!/usr/bin/env bash
# The live demo: simulated readers for the demo layout, then the tool with that layout.
#   scripts/demo.sh BUILD_DIR [tool options]
# The layout and its floor plan are copied into .demo/ first (Save and the tag lists write into
# the layout), so the repository's files stay as they are. Each start begins from a fresh copy.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$1; shift || true

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ "${QT_QPA_PLATFORM:-}" != offscreen ]; then
  echo "No display found. Run the demo under a virtual display instead:" >&2
  echo "  xvfb-run -a -s '-screen 0 1600x900x24' scripts/korvi run" >&2
  exit 1
fi

work=$root/.demo
rm -rf "$work"
mkdir -p "$work/serial"
cp "$root/resources/floorplan.jpg" "$work/floorplan.jpg"
# The layout names its picture relative to the program folder; point it at the copy instead.
sed "s|^Picture=.*|Picture=$work/floorplan.jpg|" "$root/demo/demo-layout.ini" >"$work/demo-layout.ini"

"$build/korvi-reader-sim" --scenario "$root/demo/scenario.json" --serial-dir "$work/serial" \
  --ready-file "$work/ready" 2>"$work/simulator.log" &
sim=$!
trap 'kill "$sim" 2>/dev/null; wait "$sim" 2>/dev/null || true' EXIT
for _ in $(seq 100); do
  [ -s "$work/ready" ] && break
  if ! kill -0 "$sim" 2>/dev/null; then
    echo "The reader simulator did not start:" >&2
    cat "$work/simulator.log" >&2
    exit 1
  fi
  sleep 0.1
done
[ -s "$work/ready" ] || { echo "The reader simulator did not get ready; see $work/simulator.log" >&2; exit 1; }

echo "Demo: ten simulated readers are running. Press Start in the window to watch their signals;"
echo "the reader \"Garage\" is switched off and stays white. Close the window to end the demo."
KORVI_SERIAL_DIR="$work/serial" "$build/korvi-signal-test" "$@" "$work/demo-layout.ini"
