#!/usr/bin/env bash
# Proves that the tool can be set up from nothing, on Debian 12 roots that have never seen it:
#
#   scripts/check-fresh.sh [PACKAGE.deb]     (default: the one in build-package/)
#
# 1. source: a minimal Debian 12 root (mmdebstrap --variant=apt bookworm) gets the committed tree
#    (git archive HEAD) in a folder only root may enter (/root/private, 0700, as a home folder or
#    `mktemp -d` is); inside it scripts/install-deps.sh, then configure as the README's commands
#    do, build the tool and the simulator, --version and --self-test under the offscreen platform,
#    and the suites that run programs as another user (the serial ports' "not permitted" case,
#    the layout's read-only cases as nobody), which must pass there without a skip.
# 2. package: a second fresh root installs the Debian package with apt-get, with no recommended
#    packages, so its Depends alone must bring what the program needs; then --version and
#    --self-test as an unprivileged user with a fresh HOME.
#
# Needs root (chroot, mounts); mmdebstrap is installed by scripts/install-deps.sh. The empty root
# is kept as a tarball outside the clone ($KORVI_FRESH_CACHE, default /var/cache/korvi-fresh) for
# machines that run this again; KORVI_FRESH_CACHE=none builds it anew and keeps nothing. Every root
# and mount made here is removed on the way out, also when a step fails. Ends with
# "fresh: N passed, N failed".
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
suite=bookworm
mirror=${KORVI_FRESH_MIRROR:-http://deb.debian.org/debian}
cache=${KORVI_FRESH_CACHE:-/var/cache/korvi-fresh}
jobs=$(nproc 2>/dev/null || echo 2)

deb=${1:-$(ls "$root"/build-package/korvi-signal-test_*_amd64.deb 2>/dev/null | head -1)}
[ -n "$deb" ] && [ -f "$deb" ] || { echo "no package found; build it with scripts/korvi package" >&2; exit 2; }
deb=$(cd "$(dirname "$deb")" && pwd)/$(basename "$deb")
[ "$(id -u)" -eq 0 ] || { echo "the fresh-root check needs root (chroot and mounts)" >&2; exit 2; }
KORVI_WITH_FRESH_ROOT=1 "$root/scripts/install-deps.sh" || exit 2

passed=0; failed=0
pass() { passed=$((passed + 1)); echo "ok     $1"; }
fail() { failed=$((failed + 1)); echo "FAILED $1"; [ -n "${2:-}" ] && tail -n 30 <<<"$2" | sed 's/^/       /'; }

scratch=$(mktemp -d /var/tmp/korvi-fresh.XXXXXX)
roots=()
# Unmounts whatever is mounted inside a root, then removes it without crossing into any mount
# that could not be undone (so a stuck /proc never takes the host's files with it).
remove_root() {
  local r=$1 m
  for m in $(findmnt -rn -o TARGET | grep -F "$r/" | sort -r); do
    umount -l "$m" 2>/dev/null
  done
  if findmnt -rn -o TARGET | grep -qF "$r/"; then
    echo "left $r in place: something is still mounted inside it" >&2
    return 1
  fi
  rm -rf --one-file-system "$r"
}
cleanup() {
  local r
  for r in "${roots[@]}"; do remove_root "$r"; done
  [ -n "${tarball_tmp:-}" ] && rm -f "$tarball_tmp"
  rm -rf --one-file-system "$scratch"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# --- the empty root: from the cache, or made now ---
if [ "$cache" = none ]; then
  tarball=$scratch/$suite-apt.tar
else
  mkdir -p "$cache"
  tarball=$cache/$suite-apt.tar
fi
if [ -s "$tarball" ] && [ -z "$(find "$tarball" -mtime +7)" ]; then
  pass "empty $suite root taken from $tarball"
else
  tarball_tmp=$tarball.part.$$
  if out=$(mmdebstrap --variant=apt --format=tar "$suite" "$tarball_tmp" "$mirror" 2>&1) &&
     mv "$tarball_tmp" "$tarball"; then
    tarball_tmp=
    pass "empty $suite root made by mmdebstrap --variant=apt"
  else
    fail "empty $suite root made by mmdebstrap --variant=apt" "$out"
    echo "fresh: $passed passed, $failed failed"
    exit 1
  fi
fi

# new_root NAME: a fresh root from the tarball in $made_root, with /proc mounted and the host's
# name service. Not run in a subshell, so cleanup knows every root made.
new_root() {
  made_root=$scratch/$1
  roots+=("$made_root")
  mkdir -p "$made_root" && tar -xf "$tarball" -C "$made_root" || return 1
  cp /etc/resolv.conf "$made_root/etc/resolv.conf" 2>/dev/null
  mount -t proc proc "$made_root/proc"
  # Pseudo-terminals for the serial tests: an instance of devpts of the root's own.
  mkdir -p "$made_root/dev/pts" &&
    mount -t devpts -o newinstance,ptmxmode=0666,mode=0620 devpts "$made_root/dev/pts" &&
    rm -f "$made_root/dev/ptmx" && ln -s pts/ptmx "$made_root/dev/ptmx"
}
# in_root ROOT COMMAND: runs a shell command inside the root, with a plain environment.
in_root() {
  chroot "$1" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 \
    DEBIAN_FRONTEND=noninteractive /bin/bash -c "$2" 2>&1
}
# step NAME ROOT COMMAND: one checked step; the rest of a root's steps are skipped after a failure.
step() {
  local what=$1 r=$2 out
  if out=$(in_root "$r" "$3"); then pass "$what"; return 0; fi
  fail "$what" "$out"
  return 1
}

# --- 1. from the source tree ---
if new_root source; then
  src_root=$made_root
  src=/root/private/korvi
  mkdir -p "$src_root$src" && chmod 700 "$src_root/root/private"
  if (cd "$root" && git archive HEAD) | tar -xf - -C "$src_root$src"; then
    pass "committed tree copied in (git archive HEAD) to $src, in a 0700 folder"
    cd_src="cd $src"
    step "scripts/install-deps.sh in a fresh root" "$src_root" "$cd_src && scripts/install-deps.sh" &&
    step "configure" "$src_root" "$cd_src && cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo" &&
    step "build the tool and the simulator" "$src_root" \
      "$cd_src && cmake --build build -j $jobs --target korvi-signal-test korvi-reader-sim" &&
    step "korvi-signal-test --version" "$src_root" "$cd_src && build/korvi-signal-test --version | grep -qx 'korvi-signal-test [0-9.]*'" &&
    step "korvi-reader-sim --version" "$src_root" "$cd_src && build/korvi-reader-sim --version | grep -qx 'korvi-reader-sim [0-9.]*'" &&
    step "--self-test offscreen" "$src_root" "$cd_src && mkdir -p -m 700 /tmp/rt && QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR=/tmp/rt build/korvi-signal-test --self-test" &&
    step "build the suites that run as nobody" "$src_root" \
      "$cd_src && cmake --build build -j $jobs --target tst_serialports tst_layoutsafety" &&
    for suite in serial/tst_serialports layout/tst_layoutsafety; do
      step "$(basename $suite) as root from the 0700 folder, nothing skipped" "$src_root" \
        "$cd_src/build && out=\$(QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR=/tmp/rt tests/$suite 2>&1);
         rc=\$?; echo \"\$out\"; [ \$rc -eq 0 ] && ! grep -q '^SKIP' <<<\"\$out\""
    done
  else
    fail "committed tree copied in (git archive HEAD)"
  fi
else
  fail "fresh root for the source check"
fi
remove_root "$made_root"   # frees its disk space before the next root is made

# --- 2. from the Debian package ---
if new_root package; then
  pkg_root=$made_root
  cp "$deb" "$pkg_root/tmp/"
  name=$(basename "$deb")
  step "apt-get install ./$name (no recommended packages)" "$pkg_root" \
    "cd /tmp && apt-get update -qq && apt-get install -y -qq --no-install-recommends ./$name" &&
  step "installed: korvi-signal-test --version" "$pkg_root" "korvi-signal-test --version | grep -qx 'korvi-signal-test [0-9.]*'" &&
  step "installed: --self-test as an unprivileged user with a fresh HOME" "$pkg_root" \
    "mkdir -p -m 700 /tmp/user /tmp/user/runtime && chown -R 65534:65534 /tmp/user &&
     setpriv --reuid=65534 --regid=65534 --clear-groups \
       env HOME=/tmp/user XDG_RUNTIME_DIR=/tmp/user/runtime QT_QPA_PLATFORM=offscreen korvi-signal-test --self-test"
else
  fail "fresh root for the package check"
fi
remove_root "$made_root"

echo "fresh: $passed passed, $failed failed"
[ $failed -eq 0 ]
