#!/usr/bin/env bash
# Installs the Debian packages that building, testing and running need, when any is missing.
# Idempotent and quiet when everything is there. Nothing is left to a package's recommendations:
# each package the project needs is named here, with what needs it.
set -euo pipefail

packages=(
  cmake make g++       # configure and build (C++20)
  pkg-config           # finds the xcb library below
  qt6-base-dev         # Qt Core, Gui, Widgets, Network, Test and their CMake packages
  qt6-base-dev-tools   # moc and rcc
  qt6-serialport-dev   # serial reader links
  qt6-charts-dev       # the signal history charts
  libqt6opengl6-dev    # Qt Charts' CMake package needs Qt's OpenGL module (only recommended by qt6-base-dev)
  libxcb1-dev          # window activation of the setup tools on X11
  fonts-wqy-zenhei     # the CJK font: the window caption, and the Chinese the survey report and certificate embed (src/survey/reportfont.h)
  xvfb xauth           # running the window without a display (the demo, start-up tests)
  dpkg-dev file        # the Debian package: dpkg-shlibdeps computes its dependencies
  desktop-file-utils   # checking its desktop entry
  libmosquitto-dev     # publishing runs to an MQTT broker and watching sites (the client library)
  rapidjson-dev        # a watch reads thousands of reader states a second (src/mqtt/sitemessages.cpp)
  mosquitto mosquitto-clients  # the tests' own broker, and mosquitto_sub/_pub that read the topic contract
  qt6-httpserver-dev qt6-websockets-dev  # sharing the live map with a phone's browser (--web)
  libqrencode-dev      # the QR code of the shared link
  zbar-tools           # zbarimg: the share test decodes the QR codes of a picture of the dialog
  chromium chromium-driver python3-selenium  # the browser tests of the shared page (headless)
  libeigen3-dev        # least squares of the predicted-coverage model (src/survey/readermodel)
  qt6-l10n-tools       # lrelease compiles the interface's translations (translations/*.ts), lupdate updates them
  qt6-translations-l10n  # Qt's own dialogs in Traditional Chinese (qtbase_zh_TW.qm)
  poppler-utils        # pdftotext/pdftoppm: the tests read the survey report's text; the README's report page picture
)
if [ "${KORVI_WITH_CLANG:-0}" = 1 ]; then
  packages+=(clang-14 libclang-rt-14-dev)   # the libFuzzer targets (scripts/korvi fuzz)
fi
if [ "${KORVI_WITH_FRESH_ROOT:-0}" = 1 ]; then
  packages+=(mmdebstrap)                     # minimal Debian roots for scripts/check-fresh.sh
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
  if command -v sudo >/dev/null; then SUDO=sudo; else
    echo "missing packages: ${missing[*]} (run this script as root)" >&2; exit 1
  fi
else
  SUDO=
fi
echo "installing: ${missing[*]}" >&2
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
