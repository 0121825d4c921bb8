#!/usr/bin/env bash
# The window on X displays of every depth the server offers: on 15, 16 and 24 bits the picture
# in the window (a screenshot, taken back to 640 x 480) is the snapshot of the same run within
# what the depth can hold, outside the time line; 8 bits is refused with one line or drawn. Run
# under the sanitizer build, no memory fault is reported.
# Usage: window_depth.sh ORB_BINARY SOURCE_DIR
set -u
source "$(dirname "$0")/common.bash"
orb=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
src=$(cd "$2" && pwd)
skip_without Xvfb xdotool import python3

work=$(mktemp -d)
xvfb_pid=
orb_pid=
cleanup() {
    [ -n "$orb_pid" ] && kill "$orb_pid" 2>/dev/null
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
cd "$work" || exit 1
# A described machine with no key script: its dashboard stays, only the time line changes.
cat >still.json <<'JSON'
{ "drives": [ { "letter": "C", "availableClusters": 1000, "totalClusters": 4000 } ] }
JSON
# SDL's session-bus library keeps a little memory for good; see window.sh.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"

# compare SCREEN.ppm SNAPSHOT.png WINDOW_GEOMETRY DEPTH: the window's picture against the snapshot.
compare() {
    python3 - "$@" <<'PY'
import os, sys
sys.path.insert(0, os.path.join(os.environ["SRC"], "tests/e2e"))
from fake_terminal import read_png, read_ppm
w, h, screen = read_ppm(sys.argv[1])
snapshot = read_png(sys.argv[2])
wx, wy, ww, wh = map(int, sys.argv[3].split(","))
depth = int(sys.argv[4])
# What a channel keeps at this depth: 5 bits (6 for green at 16), 8 at 24.
bits = {15: (5, 5, 5), 16: (5, 6, 5)}.get(depth, (8, 8, 8))
scale = max(1, min(ww // 640, wh // 480))
ox, oy = wx + (ww - 640 * scale) // 2, wy + (wh - 480 * scale) // 2
bad, first = 0, None
for y in range(480):
    for x in range(640):
        if 10 <= x <= 199 and 400 <= y <= 449:
            continue  # the time line ticks
        sx, sy = ox + x * scale + scale // 2, oy + y * scale + scale // 2
        k = (sy * w + sx) * 3
        shown = screen[k:k + 3]
        wanted = snapshot[y][x][:3]
        if any(abs(s - c) > (256 >> b) for s, c, b in zip(shown, wanted, bits)):
            bad += 1
            first = first or (x, y, tuple(shown), tuple(wanted))
print("%d pixels differ%s" % (bad, ", the first %s" % (first,) if first else ""))
sys.exit(1 if bad else 0)
PY
}

export SRC=$src
for depth in 16 15 24 8; do
    if ! start_xvfb "$work" "1280x1024x$depth"; then
        skip "depth $depth: the virtual X server did not start: $(head -c 200 xvfb.log)"
        [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
        xvfb_pid=
        continue
    fi
    rm -f snap.png screen.ppm trace
    geometry=
    "$orb" --machine still.json --window --quit-after 8000 --trace trace --snapshot snap.png C \
        >out 2>err &
    orb_pid=$!
    window=$(timeout 30 xdotool search --sync --onlyvisible --name '^ORB$' 2>/dev/null | head -1)
    if [ -n "$window" ]; then
        until_true 30 grep -q " ReadMouse" trace
        sleep 2 # the window has shown the dashboard
        import -window root -depth 8 "ppm:screen.ppm" 2>/dev/null
        geometry=$(xdotool getwindowgeometry --shell "$window" 2>/dev/null |
            awk -F= '{ v[$1] = $2 } END { if (v["WIDTH"]) print v["X"] "," v["Y"] "," v["WIDTH"] "," v["HEIGHT"] }')
    fi
    until_true 60 eval '! kill -0 "$orb_pid" 2>/dev/null' || fail "depth $depth: still running"
    wait "$orb_pid"
    status=$?
    orb_pid=
    grep -q "Sanitizer" err && fail "depth $depth: $(grep -m1 -A3 'ERROR' err)"
    if [ -z "$window" ]; then
        # Refused: one line, the run headless.
        [ "$depth" -eq 8 ] || fail "depth $depth: no window ($(head -c 300 err))"
        [ "$status" -eq 0 ] && [ "$(wc -l <err)" -eq 1 ] && grep -q "^orb: no window (" err ||
            fail "depth $depth refused: status $status, '$(head -c 300 err)'"
        echo "depth $depth: refused: $(cat err)"
    else
        [ "$status" -eq 0 ] && [ ! -s err ] || fail "depth $depth: status $status, '$(head -c 300 err)'"
        if [ -s screen.ppm ] && [ -n "$geometry" ] && is_png snap.png; then
            if said=$(compare screen.ppm snap.png "$geometry" "$depth"); then
                echo "depth $depth: the window shows the snapshot ($said)"
            else
                [ "$depth" -eq 8 ] && echo "depth $depth: drawn, in the server's colours ($said)" ||
                    fail "depth $depth: the window is not the snapshot: $said"
            fi
        else
            fail "depth $depth: no screenshot or no snapshot"
        fi
    fi
    kill "$xvfb_pid" 2>/dev/null
    wait "$xvfb_pid" 2>/dev/null
    xvfb_pid=
    unset DISPLAY
done

finish "window depths: checked"
