#!/usr/bin/env bash
# Draws the README's hand-over certificate page from the demo: the simulator's walker goes round
# the demo flat as a walked route, five rooms of the flat are zones with their requirements, and
# `--certify` writes the certificate; its summary page and a failed zone's page become pictures
# (pdftoppm, from poppler-utils). About a minute.
#   scripts/certificate-picture.sh [BUILD_DIR] [OUTPUT_FOLDER]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
out=${2:-$root/docs}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cmake --build "$build" --target korvi-walk-survey korvi-signal-test >/dev/null
cp "$root/resources/floorplan.jpg" "$work/"
# The demo layout at 40 pixels per metre with five rooms as zones; the demo scenario on free ports.
sed 's/^Picture=floorplan.jpg$/Picture=floorplan.jpg\nPixelsPerMetre=40/' "$root/demo/survey-layout.ini" > "$work/flat.ini"
cat >> "$work/flat.ini" <<'INI'
[ZONES]
Band=5
Share=95
Readers=1
Zone1=Living room
Zone1.Corners=45,45 335,45 335,275 45,275
Zone2=Kitchen
Zone2.Corners=345,45 535,45 535,195 345,195
Zone3=Bedroom 1
Zone3.Corners=545,45 745,45 745,275 545,275
Zone3.Band=6
Zone4=Bath
Zone4.Corners=245,285 375,285 375,525 245,525
Zone5=Office
Zone5.Corners=385,285 745,285 745,525 385,525
Zone5.Band=6
Zone5.Readers=2
INI
python3 - "$root/demo/survey-scenario.json" "$work/flat.json" <<'PY'
import json, sys
scenario = json.load(open(sys.argv[1]))
for reader in scenario["readers"]:
    reader["tcp"] = 0
json.dump(scenario, open(sys.argv[2], "w"), indent=1)
PY
"$build/korvi-walk-survey" --scenario "$work/flat.json" --layout "$work/flat.ini" --route >/dev/null
set +e
"$build/korvi-signal-test" --certify "$work/flat.ini" --out "$work/flat-certificate.pdf" \
  --surveyor "Demo surveyor" --customer "Demo flat"
code=$?
set -e
[ "$code" -le 1 ] || exit "$code"
pdftoppm -r 60 -png -f 1 -l 1 -singlefile "$work/flat-certificate.pdf" "$out/certificate-summary"
# The first zone that failed, else the first zone: its page follows the summary in zone order.
page=$(python3 - "$work/flat-certificate.pdf" <<'PY'
import subprocess, sys
pages = subprocess.run(["pdftotext", "-layout", sys.argv[1], "-"], capture_output=True, text=True).stdout.split("\f")
zones = [i for i, p in enumerate(pages) if p.lstrip().startswith("Zone: ")]
failed = [i for i in zones if "\nResult" in pages[i] and " fail\n" in pages[i]]
print((failed or zones)[0] + 1)
PY
)
pdftoppm -r 60 -png -f "$page" -l "$page" -singlefile "$work/flat-certificate.pdf" "$out/certificate-zone"
echo "wrote $out/certificate-summary.png and $out/certificate-zone.png (exit code $code)"
