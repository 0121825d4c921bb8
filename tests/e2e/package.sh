#!/usr/bin/env bash
# The Debian package as a user meets it: lintian's verdict, the package's fields, its licence,
# software-centre metadata and desktop entry; then
# `apt-get install` of the .deb, the installed orb's version, JSON, snapshot, window and terminal
# picture; the same without the recommended window libraries; and `apt-get remove`, which must
# leave no file of ORB's behind.
# Usage: package.sh ORB_BINARY SOURCE_DIR, with the package in ORB_DEB (scripts/test makes it
# with scripts/package).
set -u
source "$(dirname "$0")/common.bash"
source_dir=$(cd "$2" && pwd)
deb=${ORB_DEB:-}
if [ -z "$deb" ] || [ ! -f "$deb" ]; then
    skip_test "no package in ORB_DEB (scripts/test makes one with scripts/package)"
fi
skip_without lintian apt-get dpkg-deb jq python3 unshare Xvfb xdotool import appstreamcli \
    desktop-file-validate
if [ "$(id -u)" != 0 ]; then
    skip_test "installing the package needs root"
fi
version=$("$1" --version | cut -d' ' -f2)
work=$(mktemp -d)
xvfb_pid=
orb_pid=
cleanup() {
    [ -n "$orb_pid" ] && kill "$orb_pid" 2>/dev/null
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
    if [ -n "${installed:-}" ]; then
        DEBIAN_FRONTEND=noninteractive apt-get remove -y -q -o DPkg::Lock::Timeout=300 orb \
            >/dev/null 2>&1
    fi
    rm -rf "$work"
}
trap cleanup EXIT

# --- The package itself ------------------------------------------------------------------------
out=$(lintian --fail-on error,warning "$deb" 2>&1) ||
    fail "lintian: $(grep -v 'root privileges' <<<"$out")"
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package) $(field Version) $(field Section)" = "orb $version utils" ] ||
    fail "package, version, section: $(field Package) $(field Version) $(field Section)"
[[ "$(field Maintainer)" == "ORB developers <"*@*">" ]] || fail "maintainer: $(field Maintainer)"
# What a distribution and a software centre read from it: the licence, the metadata (with the
# network and without: nothing in it is fetched, nothing is even a warning), the desktop entry.
dpkg-deb -x "$deb" "$work/unpacked"
copyright=$work/unpacked/usr/share/doc/orb/copyright
grep -qx 'License: Expat' "$copyright" && ! grep -q 'LicenseRef\|proprietary' "$copyright" ||
    fail "the copyright file does not give the MIT licence"
metainfo=$work/unpacked/usr/share/metainfo/io.github.orb_dashboard.orb.metainfo.xml
for net in --no-net ""; do
    out=$(appstreamcli validate $net "$metainfo" 2>&1) || fail "appstreamcli validate $net: $out"
    ! grep -Eq '^[EW]: ' <<<"$out" || fail "appstreamcli validate $net: $out"
done
out=$(desktop-file-validate "$work/unpacked/usr/share/applications/io.github.orb_dashboard.orb.desktop" 2>&1)
[ $? = 0 ] && [ -z "$out" ] || fail "desktop-file-validate: $out"
[ "$(field Description | wc -l)" -gt 3 ] || fail "no long description: $(field Description)"
# The binary's libraries are required; the window module's (SDL, X11), the fleet module's
# (libcurl) and the text module's (libchafa) only recommended.
names() { field "$1" | sed 's/ *([^)]*)//g; s/^/, /; s/$/,/'; } # ", name, name,"
depends=$(names Depends)
recommends=$(names Recommends)
for package in libc6 libpng16-16 zlib1g libstdc++6; do
    [[ $depends == *", $package,"* ]] || fail "Depends lacks $package: $(field Depends)"
done
window_packages=(libsdl2-2.0-0 libx11-6 libcurl4 libchafa0)
for package in "${window_packages[@]}"; do
    [[ $recommends == *", $package,"* ]] || fail "Recommends lacks $package: $(field Recommends)"
    [[ $depends != *", $package,"* ]] || fail "Depends has $package: $(field Depends)"
done

# --- Installed ---------------------------------------------------------------------------------
# One package test at a time on a machine: they install the same package.
exec 9>/run/lock/orb-package-test.lock
flock 9
if dpkg-query -W -f='${Status}' orb 2>/dev/null | grep -q 'ok installed'; then
    skip_test "the package orb is installed already; this test would replace and remove it"
fi
installed=1
export DEBIAN_FRONTEND=noninteractive
apt-get install -y -q -o DPkg::Lock::Timeout=300 "$deb" >"$work/apt.log" 2>&1 ||
    fail "apt-get install: $(tail -5 "$work/apt.log")"
orb=/usr/bin/orb

# check_installed_runs LABEL: the runs without a window, from the installed files.
check_installed_runs() {
    [ "$("$orb" --version 2>&1)" = "orb $version" ] || fail "$1: --version: $("$orb" --version 2>&1)"
    # The same document as the built binary's, field for field (the figures may move; drive C
    # alone, since other tests mount filesystems of their own meanwhile).
    local shape built
    shape=$("$orb" --json C 2>"$work/json.err" | jq -c '[paths(scalars)]') ||
        fail "$1: --json: $(head -c 300 "$work/json.err")"
    built=$("$(dirname "$deb")/orb" --json C 2>/dev/null | jq -c '[paths(scalars)]')
    [[ $shape == *'"drives",0,"letter"'* ]] || fail "$1: --json: no drive C in '${shape:0:200}'"
    [ "$shape" = "$built" ] || fail "$1: --json differs from the built one's"
    rm -f "$work/x.png"
    (cd "$work" && "$orb" --headless --quit-after 500 --snapshot x.png) ||
        fail "$1: headless run ended with $?"
    is_png "$work/x.png" || fail "$1: no snapshot"
    # The terminal picture is the last frame, pixel for pixel.
    python3 - "$orb" "$work" "$source_dir/tests/e2e" <<'PY' || fail "$1: terminal picture"
import os, sys
sys.path.insert(0, sys.argv[3])
from fake_terminal import FakeTerminal, read_png
orb, work = sys.argv[1], sys.argv[2]
snapshot = os.path.join(work, "t.png")
term = FakeTerminal([orb, "--terminal=kitty", "--quit-after", "2000", "--snapshot", snapshot,
                     "C"], kind="kitty", cwd=work)
status = term.finish(60)
if status != 0:
    sys.exit("status %d: %s" % (status, term.stderr_text()[:300]))
shown = term.picture(640, 480)
wrong = sum(shown[y][x] != colour for y, row in enumerate(read_png(snapshot))
            for x, colour in enumerate(row))
term.close()
if wrong:
    sys.exit("%d pixels differ from the snapshot" % wrong)
PY
}

[ -x "$orb" ] || fail "no $orb after apt-get install"
check_installed_runs "installed"
if command -v man >/dev/null; then
    man -w orb 2>/dev/null | grep -qx /usr/share/man/man1/orb.1.gz || fail "man does not find orb.1.gz"
fi

if start_xvfb "$work"; then
    "$orb" --quit-after 60000 C >"$work/out" 2>"$work/err" &
    orb_pid=$!
    window=$(timeout 60 xdotool search --sync --onlyvisible --name '^ORB$' | head -1)
    if [ -z "$window" ]; then
        fail "installed: no window ($(head -c 300 "$work/err"))"
    else
        # The dashboard in it: more than a handful of colours.
        sleep 1
        import -window "$window" "$work/window.png" 2>/dev/null
        colours=$(identify -format '%k' "$work/window.png" 2>/dev/null)
        [ "${colours:-0}" -ge 8 ] || fail "installed: the window shows ${colours:-no} colours"
        xdotool key --window "$window" Escape 2>/dev/null
    fi
    ended() { ! kill -0 "$orb_pid" 2>/dev/null; }
    until_true 30 ended || fail "installed: the window's orb did not end on Esc"
    kill "$orb_pid" 2>/dev/null
    wait "$orb_pid" 2>/dev/null
    orb_pid=
else
    fail "the virtual X server did not start: $(head -c 300 "$work/xvfb.log")"
fi

# --- Without the recommended packages -----------------------------------------------------------
# Their libraries are hidden, an empty file bound over each, in a mount namespace of this test's
# own: loading them fails as it would without them. ORB runs as before, and asked for a window
# says in one line why there is none.
mapfile -t hidden < <(dpkg -L "${window_packages[@]}" | grep -E '\.so(\.[0-9]+)*$')
export orb version work source_dir deb
export -f check_installed_runs fail is_png
# shellcheck disable=SC2016
failures=0 unshare --mount bash -c '
    for library in "$@"; do mount --bind /dev/null "$library" || exit 100; done
    if python3 -c "import ctypes; ctypes.CDLL(\"libSDL2-2.0.so.0\")" 2>/dev/null; then
        fail "SDL can still be loaded"
    fi
    check_installed_runs "without the window libraries"
    "$orb" --quit-after 3000 C </dev/null >"$work/out" 2>"$work/err"
    status=$?
    message=$(grep "^orb:" "$work/err")
    if [ "$status" != 1 ] || [ "$(wc -l <<<"$message")" != 1 ] ||
        [[ $message != *"window module"*libSDL2* ]]; then
        fail "asked for a window: status $status, message: $(head -c 300 "$work/err")"
    fi
    exit "$failures"' _ "${hidden[@]}"
status=$?
[ "$status" = 100 ] && fail "could not hide the libraries of ${window_packages[*]}"
[ "$status" != 100 ] && failures=$((failures + status))

# --- Removed -----------------------------------------------------------------------------------
files=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { sub(/^\./, "", $6); print $6 }')
apt-get remove -y -q -o DPkg::Lock::Timeout=300 orb >"$work/apt.log" 2>&1 ||
    fail "apt-get remove: $(tail -5 "$work/apt.log")"
installed=
for file in $files /usr/lib/orb /usr/share/doc/orb; do
    [ ! -e "$file" ] || fail "left behind after apt-get remove: $file"
done
[ -n "$files" ] || fail "the package lists no files"
status=$(dpkg-query -W -f='${db:Status-Status}' orb 2>/dev/null)
[ "$status" = not-installed ] || [ -z "$status" ] || fail "dpkg still knows orb as '$status'"

finish "all package checks passed"
