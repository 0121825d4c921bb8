#!/usr/bin/env bash
# Runs orb in a real terminal, xterm as a VT340 (sixel graphics) on a virtual X server, takes a
# screenshot and finds the dashboard in it: the picture of the same run's snapshot, its colours
# and layout, at one place on the screen.
# Usage: terminal_xterm.sh ORB_BINARY SOURCE_DIR
set -u
source "$(dirname "$0")/common.bash"
orb=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
source_dir=$(cd "$2" && pwd)
export SOURCE_DIR="$source_dir"
skip_without Xvfb xterm import python3
work=$(mktemp -d)
xvfb_pid=
xterm_pid=
cleanup() {
    [ -n "$xterm_pid" ] && kill "$xterm_pid" 2>/dev/null
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

if ! start_xvfb "$work" 800x640x24; then
    fail "the virtual X server did not start: $(head -c 300 "$work/xvfb.log")"
    finish ""
fi
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"

# 110 x 42 cells of the 6 x 13 font: room for 640 x 480 and a free row below it.
xterm -ti vt340 -fn fixed -geometry 110x42+0+0 -e "$orb" --terminal --trace "$work/trace" \
    --machine "$source_dir/docs/machines/486.json" --quit-after 8000 \
    --snapshot "$work/snapshot.png" 2>"$work/xterm.err" &
xterm_pid=$!
for _ in $(seq 200); do
    grep -q ' initgraph ' "$work/trace" 2>/dev/null && break
    sleep 0.1
done
sleep 3 # the first frame drawn and the clock ticking
import -window root -depth 8 "ppm:$work/screen.ppm"
[ -n "${ORB_KEEP_SCREENSHOT:-}" ] && cp "$work/screen.ppm" "$ORB_KEEP_SCREENSHOT"
wait "$xterm_pid"
xterm_pid=
if [ ! -s "$work/snapshot.png" ]; then
    echo "FAIL: orb wrote no snapshot ($(head -c 300 "$work/xterm.err"))" >&2
    exit 1
fi
python3 - "$work/screen.ppm" "$work/snapshot.png" <<'PY'
import os, sys
sys.path.insert(0, os.path.join(os.environ.get("SOURCE_DIR", "."), "tests/e2e"))
from fake_terminal import EGA, read_png, read_ppm

w, h, screen = read_ppm(sys.argv[1])
snapshot = read_png(sys.argv[2])
def at(x, y):
    k = (y * w + x) * 3
    return tuple(screen[k:k + 3])
def close(a, b):
    return max(abs(p - q) for p, q in zip(a, b)) <= 3
# Where the dashboard lies: the offset at which a sparse grid of its pixels matches best.
samples = [(x, y) for y in range(0, 480, 16) for x in range(0, 640, 16)]
best = None
for oy in range(0, 60):
    for ox in range(0, 40):
        score = sum(close(at(ox + x, oy + y), snapshot[y][x]) for x, y in samples)
        if best is None or score > best[0]:
            best = (score, ox, oy)
score, ox, oy = best
same = sum(close(at(ox + x, oy + y), snapshot[y][x]) for y in range(480) for x in range(640))
share = same / (640 * 480)
colours = {i for i, c in enumerate(EGA)
           for y in range(0, 480, 2) for x in range(0, 640, 2)
           if close(at(ox + x, oy + y), c) and close(snapshot[y][x], c)} if share > 0.5 else set()
print("dashboard at (%d, %d): %.2f%% of its pixels as in the snapshot, %d colours"
      % (ox, oy, share * 100, len(colours)))
# The clock ticks between the screenshot and the snapshot: a few hundred pixels may differ.
if share < 0.995:
    print("FAIL: the screenshot does not show the dashboard", file=sys.stderr)
    sys.exit(1)
wanted = {i for row in snapshot for i, c in enumerate(EGA) if c in row}
if not wanted <= colours:
    print("FAIL: colours %s missing" % sorted(wanted - colours), file=sys.stderr)
    sys.exit(1)
print("terminal_xterm: all checks passed")
PY
