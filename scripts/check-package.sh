#!/usr/bin/env bash
# Checks a built Debian package without installing it:
#   scripts/check-package.sh [PACKAGE.deb]     (default: the one in build-package/)
# its file name and control fields, its contents, then the tool unpacked into a scratch root and
# run offscreen with HOME in a scratch folder: --version, --self-test (the demo layout opened,
# LOAD MAP into the read-only program folder landing in the data folder), a portable copy that
# keeps its files beside itself, and --demo with its simulator. Ends with "N passed, N failed".
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
deb=${1:-$(ls "$root"/build-package/korvi-signal-test_*_amd64.deb 2>/dev/null | head -1)}
[ -n "$deb" ] && [ -f "$deb" ] || { echo "no package found; build it with scripts/korvi package" >&2; exit 2; }
deb=$(cd "$(dirname "$deb")" && pwd)/$(basename "$deb")

passed=0; failed=0
pass() { passed=$((passed + 1)); echo "ok     $1"; }
fail() { failed=$((failed + 1)); echo "FAILED $1"; [ -n "${2:-}" ] && sed 's/^/       /' <<<"$2"; }
check() { local what=$1; shift; if "$@"; then pass "$what"; else fail "$what"; fi; }

scratch=$(mktemp -d)
demo_pid=
cleanup() {
  [ -n "$demo_pid" ] && kill "$demo_pid" 2>/dev/null
  chmod -R u+w "$scratch" 2>/dev/null
  rm -rf "$scratch"
}
trap cleanup EXIT

# --- name and control fields ---
field() { dpkg-deb -f "$deb" "$1"; }
version=$(field Version)
check "file name is korvi-signal-test_${version}_amd64.deb" [ "$(basename "$deb")" = "korvi-signal-test_${version}_amd64.deb" ]
check "Package: korvi-signal-test" [ "$(field Package)" = korvi-signal-test ]
check "Architecture: amd64" [ "$(field Architecture)" = amd64 ]
check "Version is the program's" grep -qx 'project(korvi_signal_test VERSION '"$version"' LANGUAGES C CXX)' "$root/CMakeLists.txt"
for f in Maintainer Description Section Priority Installed-Size; do
  check "control field $f present" test -n "$(field $f)"
done
depends=$(field Depends)
# Computed by dpkg-shlibdeps: the Qt 6 runtime libraries the binaries link, with versions.
for lib in libc6 libstdc++6 libqt6core6 libqt6gui6 libqt6widgets6 libqt6network6 libqt6serialport6 libqt6charts6 \
           libqt6httpserver6 libqt6websockets6 libqrencode4; do
  check "Depends on $lib (>= version)" grep -q "^$lib (>= [^)]*)$" <<<"${depends//, /$'\n'}"
done
check "Depends on fonts-wqy-zenhei (the reports' CJK font)" grep -qx "fonts-wqy-zenhei" <<<"${depends//, /$'\n'}"
check "Recommends qt6-translations-l10n (Qt's own dialogs in Traditional Chinese)" \
  grep -q "qt6-translations-l10n" <<<"$(field Recommends)"
check "Depends lists no development package" bash -c '! grep -q -- "-dev" <<<"$0"' "$depends"

# --- contents ---
contents=$(dpkg-deb --contents "$deb" | awk '{print $6}')
expect_file() { check "contains $1" grep -qx "\\./usr/$1" <<<"$contents"; }
for f in bin/korvi-signal-test bin/korvi-reader-sim \
         share/applications/korvi-signal-test.desktop \
         share/man/man1/korvi-signal-test.1.gz share/man/man1/korvi-reader-sim.1.gz \
         share/korvi-signal-test/demo/demo-layout.ini share/korvi-signal-test/demo/scenario.json \
         share/korvi-signal-test/demo/floorplan.jpg lib/korvi-signal-test/tools/; do
  expect_file "$f"
done
for size in 16 22 24 32 48 64 128 256; do
  expect_file "share/icons/hicolor/${size}x${size}/apps/korvi-signal-test.png"
done
check "nothing outside /usr" bash -c '! grep -Ev "^\./(usr/.*)?$" <<<"$0"' "$contents"
check "no tests or benchmarks" bash -c '! grep -Eq "/(tst_|bench_)" <<<"$0"' "$contents"

# --- unpacked ---
unpacked=$scratch/root
dpkg-deb -x "$deb" "$unpacked"
usr=$unpacked/usr
tool=$usr/bin/korvi-signal-test
desktop=$usr/share/applications/korvi-signal-test.desktop
check "desktop entry: Name, Chinese Name[zh_TW], Comment, Categories, Exec, Icon" \
  bash -c 'grep -qx "Name=Korvi Signal Test" "$0" && grep -qx "Name\[zh_TW\]=訊號測試工具" "$0" &&
           grep -q "^Comment=." "$0" && grep -q "^Categories=.*;" "$0" &&
           grep -q "^Exec=korvi-signal-test" "$0" && grep -qx "Icon=korvi-signal-test" "$0"' "$desktop"
if command -v desktop-file-validate >/dev/null; then
  out=$(desktop-file-validate "$desktop" 2>&1); check "desktop-file-validate" test -z "$out"
fi
check "icon 256x256 is a 256 x 256 PNG" bash -c 'file "$0" | grep -q "PNG image data, 256 x 256"' \
  "$usr/share/icons/hicolor/256x256/apps/korvi-signal-test.png"
check "manual page renders" bash -c 'zcat "$0" | grep -q "^\.SH FILES"' "$usr/share/man/man1/korvi-signal-test.1.gz"

# The installed tree is read-only, as /usr is for a user.
chmod -R a-w "$usr"
home=$scratch/home
mkdir -p "$home"
# The environment of a user without a display, whose home is the scratch folder.
runenv=(env -u XDG_DATA_HOME -u XDG_CONFIG_HOME -u DISPLAY -u WAYLAND_DISPLAY HOME="$home"
        QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR="$scratch/runtime" LC_ALL=C.UTF-8)
run() { "${runenv[@]}" "$@"; }
mkdir -p -m 700 "$scratch/runtime"

out=$(run "$tool" --version 2>&1)
check "--version prints korvi-signal-test $version" test "$out" = "korvi-signal-test $version"
# The translations are inside the program: --help in Traditional Chinese, by --lang and by the locale.
out=$(run "$tool" --lang zh_TW --help 2>&1)
check "--lang zh_TW --help is in Traditional Chinese" grep -q "^用法：korvi-signal-test" <<<"$out"
out=$(run env LC_ALL=zh_TW.UTF-8 "$tool" --help 2>&1)
check "LC_ALL=zh_TW.UTF-8 --help is in Traditional Chinese" grep -q "^用法：korvi-signal-test" <<<"$out"
out=$(run "$usr/bin/korvi-reader-sim" --version 2>&1)
check "korvi-reader-sim --version" test "$out" = "korvi-reader-sim $version"

before=$(cd "$usr" && find . -printf '%p %s %T@\n' | sort)
out=$(run "$tool" --self-test 2>&1); rc=$?
data=$home/.local/share/korvi-signal-test/
if [ $rc -eq 0 ]; then pass "--self-test in the unpacked tree"; else fail "--self-test in the unpacked tree" "$out"; fi
check "demo layout opened with its 10 readers" grep -q "^ok .*demo layout opened: 10 readers" <<<"$out"
check "program folder counts as installed" grep -q "^program folder: $usr/bin/ (installed" <<<"$out"
check "data folder is ~/.local/share/korvi-signal-test/" grep -qx "data folder: *$data" <<<"$out"
check "tool folders: ~/.local/share/korvi-signal-test/tools/, the package's lib/korvi-signal-test/tools/" \
  grep -qx "tool folders: *${data}tools/, $usr/lib/korvi-signal-test/tools/" <<<"$out"
check "LOAD MAP copy landed in ~/.local/share/korvi-signal-test/maps/" \
  grep -Eq "^ok +LOAD MAP copy: ${data}maps/floorplan_[0-9]{11}\.jpg$" <<<"$out"
check "maps folder created on first use" test -d "${data}maps"
after=$(cd "$usr" && find . -printf '%p %s %T@\n' | sort)
check "nothing written into the installed tree" test "$before" = "$after"

# A user who really cannot write to the program folder (when run as root, as nobody).
if [ "$(id -u)" -eq 0 ] && command -v setpriv >/dev/null; then
  uhome=$scratch/nobody
  mkdir -p "$uhome" && chown 65534:65534 "$uhome" && chmod 755 "$scratch"
  out=$(env -u XDG_DATA_HOME -u DISPLAY -u WAYLAND_DISPLAY HOME="$uhome" QT_QPA_PLATFORM=offscreen \
        XDG_RUNTIME_DIR="$uhome/runtime" setpriv --reuid=65534 --regid=65534 --clear-groups \
        "$tool" --self-test 2>&1); rc=$?
  if [ $rc -eq 0 ] && grep -Eq "^ok +LOAD MAP copy: $uhome/.local/share/korvi-signal-test/maps/" <<<"$out"; then
    pass "unprivileged user: LOAD MAP lands in that user's data folder"
  else
    fail "unprivileged user: LOAD MAP lands in that user's data folder" "$out"
  fi
fi

# A portable copy in a writable folder of its own keeps its files beside itself, as before.
portable=$scratch/portable
mkdir -p "$portable/share/korvi-signal-test"
cp "$tool" "$portable/"
cp -r "$usr/share/korvi-signal-test/demo" "$portable/share/korvi-signal-test/"
chmod -R u+w "$portable"
out=$(run "$portable/korvi-signal-test" --self-test 2>&1); rc=$?
if [ $rc -eq 0 ] && grep -Eq "^ok +LOAD MAP copy: $portable/floorplan_[0-9]{11}\.jpg$" <<<"$out" &&
   grep -qx "data folder: *$portable/" <<<"$out" && grep -qx "tool folders: *$portable/" <<<"$out"; then
  pass "portable copy keeps its files in its own folder"
else
  fail "portable copy keeps its files in its own folder" "$out"
fi

# --demo: the demo copied into the data folder, the simulator serving it, both stopped at exit.
log=$scratch/demo.log
"${runenv[@]}" "$tool" --demo >"$log" 2>&1 &   # env execs the tool: $! is the tool
demo_pid=$!
up=no
for _ in $(seq 100); do
  if grep -q "^Working copy:" "$log" 2>/dev/null; then up=yes; break; fi
  kill -0 "$demo_pid" 2>/dev/null || break
  sleep 0.1
done
if [ $up = yes ]; then pass "--demo started"; else fail "--demo started" "$(cat "$log")"; fi
check "demo copied into the data folder" test -f "${data}demo/demo-layout.ini" -a -f "${data}demo/floorplan.jpg"
# Its readers take free ports, written into the working copy: the first one must answer there.
demo_port=$(sed -n 's/^Communication=127\.0\.0\.1:\([0-9]*\).*/\1/p' "${data}demo/demo-layout.ini" 2>/dev/null | head -1)
listening() { [ -n "$demo_port" ] && (exec 3<>"/dev/tcp/127.0.0.1/$demo_port") 2>/dev/null; }
check "demo simulator listens on the working copy's first port (127.0.0.1:${demo_port:-none})" listening
# True when a process runs whose command line starts with $1 (read from /proc: no procps needed).
running() {
  local f
  for f in /proc/[0-9]*/cmdline; do
    [[ "$( { tr '\0' ' ' <"$f"; } 2>/dev/null)" == "$1"* ]] && return 0
  done
  return 1
}
sim_cmd="$usr/bin/korvi-reader-sim --scenario ${data}demo/scenario.json"
check "demo simulator runs from the package" running "$sim_cmd"
kill -TERM "$demo_pid"
wait "$demo_pid"; rc=$?; demo_pid=
check "--demo ends cleanly on SIGTERM" test $rc -eq 0
sleep 0.5
not_running() { ! running "$1"; }
check "demo simulator stopped with the window" not_running "$sim_cmd"
check "demo COM links removed" bash -c '[ -z "$(ls -A "$0")" ]' "${data}demo/serial"

echo "package: $passed passed, $failed failed"
[ $failed -eq 0 ]
