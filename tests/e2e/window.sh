#!/usr/bin/env bash
# Drives orb in a real window on a virtual X server, as a person would: typing a letter shows a
# drive again; a click of a person's length steps exactly one drive, a press held in the scan
# corner turns the scan on and nothing else, and the corner's text can be seen; Esc and a right
# click end the program. The second drive is a filesystem of the test's own, in a private mount
# namespace, where one can be made.
# Usage: window.sh ORB_BINARY SOURCE_DIR
set -u
source "$(dirname "$0")/common.bash"
orb=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
src=$(cd "$2" && pwd)
skip_without Xvfb xdotool

if [ -z "${ORB_WINDOW_NAMESPACE:-}" ]; then
    if unshare -rm true 2>/dev/null && [ -e /dev/fuse ] && command -v cc >/dev/null; then
        ORB_WINDOW_NAMESPACE=1 exec unshare -rm bash "$0" "$@"
    fi
    echo "no private mount namespace with FUSE here: the clicks are tried on drive C alone"
fi

work=$(mktemp -d)
xvfb_pid=
orb_pid=
drive_pid=
cleanup() {
    [ -n "$orb_pid" ] && kill "$orb_pid" 2>/dev/null
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
    if [ -n "$drive_pid" ]; then
        umount "$work/drive" 2>/dev/null
        kill "$drive_pid" 2>/dev/null
    fi
    rm -rf "$work"
}
trap cleanup EXIT

# The second drive: a FUSE filesystem that answers (a network drive to ORB), mounted in this
# namespace only.
second=
if [ -n "${ORB_WINDOW_NAMESPACE:-}" ] && cc -o "$work/fuse" "$src/tests/e2e/dead_fuse.c" 2>"$work/cc.err"; then
    mkdir "$work/drive"
    "$work/fuse" "$work/drive" --alive 2>"$work/fuse.err" &
    drive_pid=$!
    until_true 5 grep -q " $work/drive " /proc/self/mountinfo
    second=$("$orb" --drives | awk -v m="$work/drive" '$2 == m { print substr($1, 1, 1) }')
    [ -n "$second" ] || fail "the test's own filesystem has no drive letter ($(cat "$work/fuse.err"))"
fi
echo "second drive: ${second:-none}"

if ! start_xvfb "$work"; then
    fail "the virtual X server did not start: $(head -c 300 "$work/xvfb.log")"
    finish ""
fi

# In a sanitizer build, leak checking is off for these runs: with a window on an X server, SDL's
# event handling and the session-bus library it loads keep about 1 KB for good, with stacks that
# cannot be told apart from ours. Our own code's leaks are checked by the unit tests and the
# headless runs.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"

trace_count() {
    local n
    n=$(grep -c "^[0-9]* $1" "$work/trace" 2>/dev/null)
    echo "${n:-0}"
}
screens_at_least() { [ "$(trace_count 'initgraph ')" -ge "$1" ]; }
# A selection asks for the drive's free space once (the live figures ask without a trace line, and
# a redraw for changed figures opens the screen again, so screens are not selections).
selections_at_least() { [ "$(trace_count 'getdfree ')" -ge "$1" ]; }
# The idle cycle polls the mouse: the program is ready for keys and clicks.
polling() { [ "$(trace_count 'ReadMouse')" -gt "$1" ]; }
ended() { ! kill -0 "$orb_pid" 2>/dev/null; }

# Starts orb on drive C: and waits for its window and the first dashboard.
start_orb() {
    rm -f "$work/trace"
    "$orb" --trace "$work/trace" --quit-after 120000 C >"$work/out" 2>"$work/err" &
    orb_pid=$!
    window=$(timeout 60 xdotool search --sync --onlyvisible --name '^ORB$' | head -1)
    if [ -z "$window" ]; then
        fail "$1: no window ($(head -c 300 "$work/err"))"
        return 1
    fi
    until_true 60 screens_at_least 1 || { fail "$1: no dashboard"; return 1; }
    until_true 60 polling 0 || { fail "$1: no mouse polling"; return 1; }
    # A person puts the pointer on the window before typing or clicking.
    xdotool mousemove --window "$window" 300 300
    timeout 10 xdotool windowfocus --sync "$window" 2>/dev/null || true
}

# Waits for orb to end; checks status 0, a quiet standard error and the trace's last word.
expect_end() {
    if ! until_true 60 ended; then
        fail "$1: still running"
        return
    fi
    wait "$orb_pid"
    local status=$?
    orb_pid=
    [ "$status" -eq 0 ] || fail "$1: exit status $status ($(head -c 300 "$work/err"))"
    [ -s "$work/err" ] && fail "$1: standard error not empty: $(head -c 300 "$work/err")"
    tail -1 "$work/trace" | grep -q ' exit 0$' || fail "$1: trace ends '$(tail -1 "$work/trace")'"
}

# A letter shows its drive again (one more screen), then Esc ends the program.
if start_orb "keys"; then
    xdotool key c
    until_true 60 screens_at_least 2 || fail "keys: typing c opened no new screen"
    grep -q 'bioskey 0 2E63' "$work/trace" || fail "keys: the c key did not arrive as 2E63"
    until_true 60 polling "$(trace_count 'ReadMouse')"
    xdotool key Escape
    expect_end "keys: Esc"
    grep -q 'bioskey 0 011B' "$work/trace" || fail "keys: Esc did not arrive as 011B"
fi

# The drive of the last dashboard drawn, 1 = A: the free-space query that came before it.
shown_drive() {
    awk '/ getdfree / { d = $3 } / initgraph / { s = d } END { print s }' "$work/trace"
}

# corner_text COLOUR: the window, taken now, shows the corner's text (green "SCAN ON", yellow
# "SCAN OFF") at the top left of the picture.
corner_text() {
    import -window root -depth 8 "ppm:$work/screen.ppm" || return 1
    eval "$(xdotool getwindowgeometry --shell "$window")"
    python3 - "$work/screen.ppm" "$X" "$Y" "$WIDTH" "$HEIGHT" "$1" <<'PY'
import os, sys
sys.path.insert(0, os.path.join(os.environ["SRC"], "tests/e2e"))
from fake_terminal import EGA, read_ppm
w, h, screen = read_ppm(sys.argv[1])
wx, wy, ww, wh = map(int, sys.argv[2:6])
colour = EGA[{"green": 2, "yellow": 14}[sys.argv[6]]]
scale = max(1, min(ww // 640, wh // 480))
ox, oy = wx + (ww - 640 * scale) // 2, wy + (wh - 480 * scale) // 2
# The text stands at (10, 10) in a small font twice as wide and half as high again.
hits = 0
for y in range(8 * scale, 40 * scale):
    for x in range(8 * scale, 140 * scale):
        k = ((oy + y) * w + ox + x) * 3
        hits += tuple(screen[k:k + 3]) == colour
sys.exit(0 if hits >= 30 else 1)
PY
}

# press X Y MS: the left button pressed at (X, Y) of the window and let go after MS ms.
press() {
    xdotool mousemove --window "$window" "$1" "$2" mousedown 1 sleep "$(printf '0.%03d' "$3")" mouseup 1
}
press_long() {
    xdotool mousemove --window "$window" "$1" "$2" mousedown 1 sleep "$3" mouseup 1
}

# exactly N WHAT: after a moment for any more to come, exactly N drives have been selected.
exactly() {
    until_true 30 selections_at_least "$1" || { fail "$2: no new dashboard"; return 1; }
    sleep 1.5
    local n
    n=$(trace_count 'getdfree ')
    [ "$n" -eq "$1" ] || { fail "$2: $((n - $1 + 1)) dashboards instead of one"; return 1; }
}

export SRC=$src
if start_orb "mouse"; then
    # A click as a person makes it, 150 ms long: exactly one drive on (C to the next that answers).
    press 300 300 150
    exactly 2 "a 150 ms click" && [ -n "$second" ] &&
        { [ "$(shown_drive)" -eq $(($(printf '%d' "'$second") - 64)) ] ||
            fail "a 150 ms click: drive $(shown_drive) shown, not $second"; }
    # A short click in the corner: " SCAN ON " is there to be seen 200 ms later.
    until_true 30 polling "$(trace_count 'ReadMouse')"
    xdotool mousemove --window "$window" 10 10 mousedown 1 sleep 0.1 mouseup 1 sleep 0.1
    corner_text green || fail "no SCAN ON in the window 200 ms after a corner click"
    exactly 3 "a corner click"
    [ "$(trace_count 'outtext " SCAN ON "')" -eq 1 ] || fail "a corner click did not turn the scan on"
    # Again: "SCAN OFF".
    until_true 30 polling "$(trace_count 'ReadMouse')"
    xdotool mousemove --window "$window" 10 10 mousedown 1 sleep 0.1 mouseup 1 sleep 0.1
    corner_text yellow || fail "no SCAN OFF in the window 200 ms after a second corner click"
    exactly 4 "a second corner click"
    # A press held a whole second in the corner: the scan on, and nothing else.
    until_true 30 polling "$(trace_count 'ReadMouse')"
    press_long 10 10 1
    exactly 5 "a corner press held 1 s"
    [ "$(trace_count 'outtext " SCAN ON "')" -eq 2 ] || fail "a held corner press did not turn the scan on once"
    [ "$(trace_count 'outtext "SCAN OFF"')" -eq 1 ] || fail "a held corner press turned the scan off"
    # A press of a second anywhere else: one drive.
    until_true 30 polling "$(trace_count 'ReadMouse')"
    press_long 300 300 1
    exactly 6 "a press held 1 s"
    xdotool key Escape
    expect_end "mouse: Esc"
fi

# A right click ends the program.
if start_orb "right"; then
    xdotool click 3
    expect_end "right click"
fi

finish "window: all checks passed"
